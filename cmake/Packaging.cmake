# Debian packages of an install (cpack -G DEB in the build folder):
#   brevand         the program and the desktop files
#   norrith         the command-line tool, norrith update's program with it
#   libnorrith1     the shared library, which every other package needs
#   libnorrith-dev  the header, the .so link, the pkg-config and CMake files,
#                   the library's manual page
#   python3-norrith the Python module, where it is built (python/)
#   node-norrith    the Node.js module, where it is built (node/)
#   norrithd        the lookup service, its manual page, systemd unit and
#                   settings, where it is built (tools/server/)
# Configure with -DCMAKE_INSTALL_PREFIX=/usr, so that the library lands in
# the multiarch folder, where the programs find it without a run path.
set(CPACK_PACKAGE_NAME brevand)
set(CPACK_PACKAGE_VENDOR "The Brevand developers")
set(CPACK_PACKAGE_CONTACT "The Brevand developers <brevand@example.net>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# Installed with the prefix /usr under a staging folder, so that what the
# install writes into files (the .pc file) names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_COMPONENTS_ALL Runtime Tool Library Development)
if(TARGET norrith_python)
  list(APPEND CPACK_COMPONENTS_ALL Python)
endif()
if(TARGET norrith_node)
  list(APPEND CPACK_COMPONENTS_ALL Node)
endif()
if(TARGET norrithd)
  list(APPEND CPACK_COMPONENTS_ALL Server)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME brevand)
# What the program needs that no linked library names: the library of
# libnorrith1 (from this build, which dpkg-shlibdeps cannot name), Qt's
# platform plugins, a font with the Chinese characters of the window and of
# the databases, and Qt's own translations of its dialogs; and the tool,
# which came with it before it had a package of its own.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
  "libnorrith1 (= ${PROJECT_VERSION}), norrith (= ${PROJECT_VERSION}), qt6-qpa-plugins, fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "browser for QQWry IPv4 location databases
Brevand opens an IPv4 location database in the QQWry .dat format and shows
every record as a row of a grid: its number, its address range and its two
location texts, in Chinese (GBK). It finds the record of an address,
searches the location texts exactly or in part, in either letter case,
steps through further matches with F3, and copies a row to the clipboard.
.
The command-line tool norrith comes with it, from its own package.")

# The tool on its own, for servers: it carries its own copy of the library
# (BREVAND_STANDALONE_TOOL), and its update program links libcurl and
# libcrypto, which dpkg-shlibdeps names.
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME norrith)
# libarchive, which the update program loads only for a compressed release,
# is named by hand: libarchive.so.13 is Debian's libarchive13.
string(REGEX REPLACE "^libarchive\\.so\\.([0-9]+)$" "libarchive\\1" libarchive_package "${NORRITH_LIBARCHIVE_SONAME}")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${libarchive_package}")
if(NOT BREVAND_STANDALONE_TOOL)
  string(APPEND CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS ", libnorrith1 (= ${PROJECT_VERSION})")
endif()
set(CPACK_COMPONENT_TOOL_DESCRIPTION "command-line tool for QQWry IPv4 location databases
norrith shows what an IPv4 location database in the QQWry .dat format
holds, looks up addresses, searches the location texts, dumps the records
and makes databases from text, CSV or CIDR blocks, exports them as CSV,
CIDR blocks or a MaxMind DB, and compares two releases.
.
norrith update fetches a new release over HTTP or HTTPS from a mirror,
checks it and renames it into place atomically, keeping the release
before for a rollback; norrithd's timer runs it.")

# The library alone, named after its soname, so that the service and the
# Python module need neither the window nor Qt.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libnorrith1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The loader's cache learns of the library through dpkg's ldconfig trigger.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
# What the library is, the first paragraph of both its packages'
# descriptions.
set(norrith_about "Norrith loads IPv4 location databases in the QQWry .dat format into
memory and answers address lookups, batches of them, and searches of
their location texts through plain C functions. Any number of databases
may be open at once, each shared by any number of threads, with its
texts in GBK or in UTF-8. The functions of the original single-database
DLL remain for the programs written against it.")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "reader of QQWry IPv4 location databases - shared library
${norrith_about}
.
This package holds the shared library that Brevand, norrithd and the
Python module use.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libnorrith-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libnorrith1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "reader of QQWry IPv4 location databases - development files
${norrith_about}
.
This package holds the C and C++ header, the manual page norrith(3),
the pkg-config file and the CMake package (find_package(Norrith), target
Norrith::norrith) for building programs against the library in the
libnorrith1 package. Python and other languages reach the library through
their C interfaces.")

# The module's extension needs libnorrith.so.1 of libnorrith1, which
# dpkg-shlibdeps finds in the tree being packaged, and Debian's Python 3 of
# the version it was built for.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-norrith)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/database_library)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "libnorrith1 (= ${PROJECT_VERSION}), ${NORRITH_PYTHON_DEB_DEPENDS}")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python 3 module for QQWry IPv4 location databases
The module norrith opens IPv4 location databases in the QQWry .dat format
with the Norrith library and answers address lookups, batches of them and
searches of their location texts from Python: records come as values
with their address range as ipaddress.IPv4Address and their texts as str,
converted from GBK. Batches and searches run without the interpreter's
global lock, so threads sharing a database look up at once. A type stub
is included.")

# The Node.js module in /usr/lib/<multiarch>/nodejs/, where Debian's nodejs
# looks for modules built for the machine. Its addon links libnorrith.so.1
# of libnorrith1, as the Python module does, rather than holding a copy of
# the library: one copy on the machine, whose fixes reach every caller, and
# Node.js loads an addon's libraries through the system's loader as any
# program does. It needs a Node.js with Node-API 8 (18 or later).
set(CPACK_DEBIAN_NODE_PACKAGE_NAME node-norrith)
set(CPACK_DEBIAN_NODE_PACKAGE_SECTION javascript)
set(CPACK_DEBIAN_NODE_PACKAGE_DEPENDS "libnorrith1 (= ${PROJECT_VERSION}), nodejs (>= 18)")
set(CPACK_COMPONENT_NODE_DESCRIPTION "Node.js module for QQWry IPv4 location databases
The module norrith opens IPv4 location databases in the QQWry .dat format
with the Norrith library and answers address lookups, batches of them and
searches of their location texts from Node.js, as plain objects with
texts as strings, converted from GBK. Files are read off the main thread,
worker threads load it, and a database may follow new releases of its
file. CommonJS, ESM and TypeScript declarations are included.")

# The service needs the library, as the Python module does;
# /etc/default/norrithd is the administrator's to change.
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME norrithd)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# norrith, for the timer's norrith update.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "libnorrith1 (= ${PROJECT_VERSION}), norrith (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/norrithd-control/conffiles)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "HTTP lookup service for QQWry IPv4 location databases
norrithd answers IPv4 location lookups over HTTP with JSON: one address,
batches of them and searches of the location texts, from a database in
the QQWry .dat format held in memory by the Norrith library. A new release
of the database goes live without a restart and without a failed request
when it is renamed into place or on reload. Prometheus metrics, health
and readiness routes are included.
.
The package holds the program, its manual page and a systemd unit that
runs it as a dynamic user with the file system read-only, configured in
/etc/default/norrithd, and a timer that fetches new releases from a URL
set there with norrith update.")

# A package of a tree meant for another prefix would put the library where
# no package may, with the run path of that tree: refuse it.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackPrefixCheck.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "if(CPACK_GENERATOR STREQUAL \"DEB\")
  message(FATAL_ERROR \"Debian packages need a build configured with -DCMAKE_INSTALL_PREFIX=/usr; this one installs to ${CMAKE_INSTALL_PREFIX}.\")
endif()
")
endif()

include(CPack)
