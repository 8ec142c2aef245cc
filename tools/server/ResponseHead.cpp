/*
 * Writes an answer's status line and its few headers as text, and formats the Date value they
 * carry; the caller appends the body after the blank line the head ends with.
 */
#include "ResponseHead.h"

#include <boost/beast/http/status.hpp>
#include <charconv>
#include <cstdio>

namespace norrithd {

void AppendResponseHead(std::string& out, const Reply& reply, std::string_view date, bool keepAlive, bool http10,
                        std::string_view corsOrigin) {
    char digits[20];
    out += "HTTP/1.1 ";
    // The status line always says HTTP/1.1, whatever the request's version.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, reply.Status).ptr);
    out.push_back(' ');
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(reply.Status));
    out.append(reason.data(), reason.size());
    out += "\r\nDate: ";
    out += date;
    out += "\r\nContent-Type: ";
    out += reply.ContentType;
    out += "\r\nContent-Length: ";
    // The length is the body's as it stands, so the body must be complete before the head is
    // written.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, reply.Body.size()).ptr);
    if (!reply.Allow.empty()) {
        out += "\r\nAllow: ";
        out += reply.Allow;
    }
    if (!corsOrigin.empty()) {
        out += "\r\nAccess-Control-Allow-Origin: ";
        out += corsOrigin;
        // Tells caches that the answer may differ by the request's Origin.
        out += "\r\nVary: Origin";
    }
    // HTTP/1.1 keeps a connection open unless told to close; HTTP/1.0 closes it unless told
    // keep-alive.
    if (!keepAlive)
        out += "\r\nConnection: close";
    else if (http10)
        out += "\r\nConnection: keep-alive";
    out += "\r\n\r\n";
}

}  // namespace norrithd

namespace norrithd {

std::string HttpDate(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    // The C locale's day and month names, whatever the process's locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    // The modulos keep both table indices in range.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7], utc.tm_mday,
                  kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace norrithd
