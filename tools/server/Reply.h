// What a route answers: the status, the body and the headers that vary. One
// per connection, reused from request to request so that its buffer keeps
// its capacity.
#pragma once

#include <string>
#include <string_view>

namespace norrithd {

inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kMetricsType = "text/plain; version=0.0.4; charset=utf-8";

struct Reply {
    unsigned Status = 200;
    std::string Body;
    std::string_view ContentType = kJsonType;
    std::string_view Allow;  // the methods a 405 names

    void Reset() {
        Status = 200;
        Body.clear();
        ContentType = kJsonType;
        Allow = {};
    }
};

}  // namespace norrithd
