# Sourced by scripts/run.sh and scripts/test.sh (with $root set to the
# repository): compile through Debian's ccache, so that the build folders
# configured with the same flags (build-run/, build-release/, build-deb/)
# compile each source once between them. Build folders configured before
# keep the compiler they were configured with.
#
# The cache is ccache's own (~/.cache/ccache, or CCACHE_DIR), shared by
# every checkout: paths are hashed relative to the checkout, so a second
# clone compiles only what differs. Set BREVAND_CCACHE=OFF to build without
# it.
if [ "${BREVAND_CCACHE:-ON}" != OFF ] && command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  # Paths under the checkout are hashed relative to the build folder, so
  # that build-release/ and build-deb/ share the objects of one source.
  export CCACHE_BASEDIR=$root
  # A miss compiles once: the dependencies come from the compiler's own -MD
  # list instead of a second pass through the preprocessor, which costs a
  # seventh of a compile.
  export CCACHE_DEPEND=1
fi
