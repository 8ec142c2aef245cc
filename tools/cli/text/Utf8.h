// UTF-8 as the tool takes it in.
#pragma once

#include <string_view>

namespace cli {

// True for well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace cli
