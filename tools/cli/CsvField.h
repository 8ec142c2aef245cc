// CSV fields as RFC 4180 has them, quoted only where they must be.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Appends `field`, in double quotes with its quotes doubled when it holds a
// comma, a quote or a line break, as it is otherwise.
inline void AppendCsvField(std::string& out, std::string_view field) {
    bool plain = true;
    for (const char c : field) plain &= c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out += field;
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace cli
