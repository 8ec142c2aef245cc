// The status line and headers of an answer, written into a reused buffer
// and sent in one write with the body. Beast's own response serializer
// builds a list of header fields for each answer, which cost more than a
// whole lookup; the few headers the service sends are known in advance.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "Reply.h"

namespace norrithd {

// `date`: the Date header's value, kept by the worker once a second.
// `http10`: the request was HTTP/1.0, which keeps a connection open only
// when told so. `corsOrigin`: empty, or the Access-Control-Allow-Origin
// to send (a header value without control characters).
void AppendResponseHead(std::string& out, const Reply& reply, std::string_view date, bool keepAlive, bool http10,
                        std::string_view corsOrigin);

// The Date header's value for `when`: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HttpDate(std::time_t when);

}  // namespace norrithd
