# Fails unless the library's dynamic symbol table defines exactly the six
# functions of the original DLL and the handle functions of norrith.h.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names "")
foreach(line ${lines})
  # "VALUE TYPE NAME[@VERSION]"; the version nodes are the absolute (A) symbols.
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^@ ]+)" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND names ${CMAKE_MATCH_2})
  endif()
endforeach()
list(SORT names)
set(expected
  GetIPCount GetIPInfoRec LoadQQWry SearchIP SearchRecord TryLoadQQWry
  norrith_close norrith_count norrith_get norrith_lookup norrith_lookup_many
  norrith_open norrith_open_memory norrith_search norrith_strerror norrith_utf8 norrith_version)
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
