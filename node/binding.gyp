# The addon, the Norrith library's code and the code shared with the Python
# module (bindings/) in one module, so that an npm install needs nothing but
# the package and node-addon-api. The project's CMake build makes the same
# addon against the shared library instead.
{
  "targets": [
    {
      "target_name": "norrith",
      "sources": [
        "src/Addon.cpp",
        "src/Address.cpp",
        "src/Errors.cpp",
        "src/GbkText.cpp",
        "src/OpenWorker.cpp",
        "src/Release.cpp",
        "<!@(node scripts/library.js sources)"
      ],
      "include_dirs": [
        "<!@(node scripts/library.js dirs)",
        "<!(node -p \"require('node-addon-api').include_dir\")"
      ],
      "defines": [
        "NAPI_VERSION=8",
        "NAPI_CPP_EXCEPTIONS",
        "NODE_ADDON_API_DISABLE_DEPRECATED",
        "NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS",
        "NORRITH_BUILDING",
        "NORRITH_VERSION_TEXT=\"<!(node -p \"require('./package.json').version\")\""
      ],
      "cflags!": ["-fno-exceptions"],
      "cflags_cc!": ["-fno-exceptions", "-fno-rtti", "-std=gnu++17"],
      "cflags_cc": ["-std=c++20", "-fvisibility=hidden", "-fvisibility-inlines-hidden"],
      "xcode_settings": {
        "GCC_ENABLE_CPP_EXCEPTIONS": "YES",
        "GCC_ENABLE_CPP_RTTI": "YES",
        "CLANG_CXX_LANGUAGE_STANDARD": "c++20",
        "GCC_SYMBOLS_PRIVATE_EXTERN": "YES"
      }
    }
  ]
}
