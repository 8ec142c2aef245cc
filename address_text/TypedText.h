// Texts typed by a user, trimmed as the window trims what is typed into its
// search box before reading an address or a search text from it: blanks
// and control characters (codes 32 and below) go from both ends; other
// white space, such as U+3000, stays.
#pragma once

#include <string_view>
#include <type_traits>

namespace address_text {
namespace detail {

template <typename Char>
std::basic_string_view<Char> TrimLow(std::basic_string_view<Char> text) {
    const auto low = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 32; };
    while (!text.empty() && low(text.front())) text.remove_prefix(1);
    while (!text.empty() && low(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace detail

// UTF-8 (or any ASCII-based encoding) and UTF-16 alike.
inline std::string_view TrimTyped(std::string_view text) { return detail::TrimLow(text); }
inline std::u16string_view TrimTyped(std::u16string_view text) { return detail::TrimLow(text); }

}  // namespace address_text
