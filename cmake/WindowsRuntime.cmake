# mingw-w64's C++ runtime as DLLs beside the programs and Norrith.dll, in the
# build's bin/ and in an install (the zip). The library throws the error of
# a file it cannot open and the program catches it: one runtime for both
# modules means one exception model, one allocator for the exception object
# and one type for std::exception, whichever of them is linked first.
if(NOT MINGW)
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(brevand_libgcc_dll libgcc_s_seh-1.dll)   # SEH unwinding
else()
  set(brevand_libgcc_dll libgcc_s_dw2-1.dll)   # DWARF unwinding
endif()
set(BREVAND_WINDOWS_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll ${brevand_libgcc_dll} libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${dll} of ${CMAKE_CXX_COMPILER} not found")
  endif()
  get_filename_component(path "${path}" REALPATH)
  list(APPEND BREVAND_WINDOWS_RUNTIME_DLLS "${path}")
endforeach()
# Copied without their symbols: Debian's libstdc++-6.dll is 23 MB with them,
# 2 MB without.
set(shipped)
foreach(path IN LISTS BREVAND_WINDOWS_RUNTIME_DLLS)
  get_filename_component(name "${path}" NAME)
  set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  if(NOT EXISTS ${copy} OR "${path}" IS_NEWER_THAN ${copy})
    file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${copy} ${path} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${CMAKE_STRIP} could not copy ${path} to ${copy}")
    endif()
  endif()
  list(APPEND shipped ${copy})
endforeach()
install(FILES ${shipped} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Library)
