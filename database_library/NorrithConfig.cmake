# find_package(Norrith) gives the imported target Norrith::norrith: the
# library with its header's folder.
include("${CMAKE_CURRENT_LIST_DIR}/NorrithTargets.cmake")
