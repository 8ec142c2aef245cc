# 64-bit Windows (x86_64) with Debian's mingw-w64. As for i686, the C++
# runtime, libgcc and winpthread are shared DLLs shipped beside the programs
# and Norrith.dll (cmake/WindowsRuntime.cmake): the error LoadQQWry raises
# is thrown by the library and caught by the program, and both must use one
# runtime for it, not a copy each. Programs run under wine64 through
# cmake/wine64-run.sh.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BREVAND_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# The wine prefix lives in the build folder, so nothing is written to $HOME.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine64-run.sh)
