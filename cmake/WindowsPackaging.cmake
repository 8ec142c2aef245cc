# The zip for Windows users (cpack -G ZIP): Brevand-VERSION-win64.zip or
# -win32.zip, one folder holding Brevand.exe, Norrith.dll and the mingw-w64
# runtime DLLs side by side, and the licence. The header, import library and
# CMake package (the Development component) stay out.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT Runtime)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(brevand_windows_arch win64)
else()
  set(brevand_windows_arch win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Brevand)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Brevand-${PROJECT_VERSION}-${brevand_windows_arch})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Runtime Library)
include(CPack)
