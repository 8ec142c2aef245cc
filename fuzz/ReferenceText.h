// GBK text matching done the plain way: texts cut into characters, compared
// character by character. Shared by the fuzz target and the library tests
// that replay what it found.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace reference {

// A lead byte 0x81..0xFE and a second byte 0x40..0xFE other than 0x7F make
// one character; every other byte is one by itself. With `ignoreCase`, a..z
// standing as characters of their own become A..Z.
inline std::vector<std::string> Characters(const std::string& text, bool ignoreCase) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t{0};
        const bool pair = lead >= 0x81 && lead <= 0xFE && next >= 0x40 && next <= 0xFE && next != 0x7F;
        const size_t length = pair ? 2 : 1;
        std::string c = text.substr(i, length);
        if (ignoreCase && length == 1 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 'a' + 'A');
        out.push_back(std::move(c));
        i += length;
    }
    return out;
}

// Whether `text` contains (or, with `exact`, equals) `pattern`, matching
// whole characters only.
inline bool TextMatches(const std::string& text, const std::string& pattern, bool exact, bool ignoreCase) {
    const auto t = Characters(text, ignoreCase);
    const auto p = Characters(pattern, ignoreCase);
    if (exact) return t == p;
    return std::search(t.begin(), t.end(), p.begin(), p.end()) != t.end();
}

}  // namespace reference
