# Shared part of the mingw-w64 toolchain files: set BREVAND_MINGW_TRIPLE before
# including it. The -posix compilers are used because only their C++ runtime
# has std::thread and std::mutex with GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${BREVAND_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BREVAND_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BREVAND_MINGW_TRIPLE}-windres)

# Headers, libraries and packages come from the cross sysroot (and from the
# prefixes named on the command line), programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BREVAND_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows finds a DLL beside the program that loads it: put every program
# and DLL of the build in one folder so the tests run where they were built.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
