/*
 * Percent-decodes one query name or value: '+' becomes a space, '%' with two hexadecimal digits
 * becomes that byte, and any other byte is copied.
 */
#include "QueryParameters.h"

#include "TypedNumber.h"

namespace norrithd {

using address_text::HexDigit;

bool DecodeQueryText(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: for "%4" at the end, i+2 is 2, not below the
            // size 2, so the escape fails.
            if (i + 2 >= text.size()) return false;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return true;
}

}  // namespace norrithd
