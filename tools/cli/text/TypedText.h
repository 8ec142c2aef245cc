// Texts typed by a user, trimmed as the program trims what is typed into
// its search box: blanks and control characters (codes 32 and below) go
// from both ends.
#pragma once

#include <string_view>

namespace cli {

inline std::string_view TrimTyped(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

}  // namespace cli
