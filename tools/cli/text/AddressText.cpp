/*
 * Parses the dump format's dotted quad strictly, shifting each octet in so that the first ends up
 * most significant.
 */
#include "AddressText.h"

namespace cli {

std::optional<uint32_t> ParseDumpAddress(std::string_view text) {
    uint32_t address = 0;
    std::size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
        const std::size_t begin = i;
        uint32_t octet = 0;
        // Reading stops at three digits, so a fourth digit, as in "1234", is left for the dot
        // check or the end check to reject.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - begin < 3) {
            octet = octet * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        const std::size_t digits = i - begin;
        if (digits == 0 || octet > 255 || (digits > 1 && text[begin] == '0')) return std::nullopt;
        address = (address << 8) | octet;
    }
    // Trailing text, such as a port after the address, fails here.
    if (i != text.size()) return std::nullopt;
    return address;
}

}  // namespace cli
