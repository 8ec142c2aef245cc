// The parameters of a URL's query: name=value pairs joined by "&", with
// percent escapes and "+" for a space.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norrithd {

// Decodes one name or value into `out`; false for a "%" not followed by two
// hexadecimal digits.
bool DecodeQueryText(std::string_view text, std::string& out);

// Calls `visit(name, rawValue)` for each pair. Names are compared as they
// come: the names we know need no escapes. Stops and returns false when
// `visit` does.
template <typename Visit>
bool ForEachQueryParameter(std::string_view query, Visit visit) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        if (!visit(name, value)) return false;
    }
    return true;
}

}  // namespace norrithd
