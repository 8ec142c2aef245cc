// JSON texts and numbers for the JSON lines that scripts read.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Appends `utf8` as a JSON string, quotes included: a quote, a backslash
// and the control characters escaped, every other byte as it is.
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends "name": with the comma before it unless it is the object's first.
inline void AppendJsonName(std::string& out, std::string_view name) {
    if (out.back() != '{') out.push_back(',');
    out.push_back('"');
    out += name;
    out += "\":";
}

}  // namespace cli
