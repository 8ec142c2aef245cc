# The code the Python and Node.js modules share, for their targets' source
# lists and include paths. The npm package takes the whole folder
# (node/scripts/library.js), so a file added here reaches it too.
set(BINDINGS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(BINDINGS_SOURCES
  ${BINDINGS_DIR}/DottedQuad.h
  ${BINDINGS_DIR}/GbkCodes.h ${BINDINGS_DIR}/GbkCodes.cpp)
