// Compiles nothing of its own: the target it belongs to precompiles the
// headers every GoogleTest program reads (tests/CMakeLists.txt).
