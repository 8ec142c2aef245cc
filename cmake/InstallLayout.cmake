# Where an install puts things (GNU layout), and how our programs find
# libnorrith.
if(WIN32)
  # A Windows program and its DLLs lie side by side, at the top of its folder.
  set(CMAKE_INSTALL_BINDIR . CACHE PATH "User executables and DLLs")
endif()
include(GNUInstallDirs)

# An installed program finds the library relative to itself, in whatever
# prefix the tree lands. Where the library goes into a folder the loader
# searches anyway (a package's /usr/lib/<multiarch>), it needs no run path.
file(RELATIVE_PATH BREVAND_LIB_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(BREVAND_INSTALL_RPATH "")
else()
  set(BREVAND_INSTALL_RPATH "$ORIGIN/${BREVAND_LIB_FROM_BIN}")
endif()

# Installs one of our programs that link libnorrith, and gives it its run
# paths; into the install component given second, Runtime by default. In the build tree the program finds the library in the library's
# build folder, or beside it as in an install tree ($ORIGIN/../lib), both
# relative to itself. That run path is written at link time as it is:
# CMake's own build-tree run path, made to be replaced at install, ends in
# an empty entry, which the loader reads as the current directory. The
# install then writes the installed run path in its place.
function(brevand_install_program target)
  set(component Runtime)
  if(ARGC GREATER 1)
    set(component ${ARGV1})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  if(WIN32)
    return()  # Windows finds a program's DLLs beside it
  endif()
  file(RELATIVE_PATH toLibrary ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_BINARY_DIR}/database_library)
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/${BREVAND_LIB_FROM_BIN};$ORIGIN/${toLibrary}")
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}")
  if(BREVAND_INSTALL_RPATH)
    install(CODE "file(RPATH_SET FILE \"${installed}\" NEW_RPATH \"${BREVAND_INSTALL_RPATH}\")"
      COMPONENT ${component})
  else()
    install(CODE "file(RPATH_REMOVE FILE \"${installed}\")" COMPONENT ${component})
  endif()
endfunction()
