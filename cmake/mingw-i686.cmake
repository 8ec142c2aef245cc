# 32-bit Windows (i686) with Debian's mingw-w64. The C++ runtime and libgcc
# stay shared DLLs shipped beside Norrith.dll (cmake/WindowsRuntime.cmake):
# with 32-bit DWARF unwinding, a static runtime in each module may fail to
# carry an exception from the library to its caller. The programs built here
# cannot run on this machine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BREVAND_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
