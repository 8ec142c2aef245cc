# 64-bit Windows (x86_64) with Debian's mingw-w64. The C++ runtime, libgcc
# and winpthread are linked statically into every module, so the programs
# need no DLL but Norrith.dll; an exception thrown in Norrith.dll still
# reaches a statically linked caller (SEH unwinding). Programs run under
# wine64 through cmake/wine64-run.sh.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BREVAND_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The wine prefix lives in the build folder, so nothing is written to $HOME.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine64-run.sh)
