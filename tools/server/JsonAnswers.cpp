/*
 * Writes the service's JSON answers by appending to a std::string: records, not-found and error
 * objects, and the database's info. Numbers go through std::to_chars, addresses quoted in dotted
 * form, texts through cli::AppendJsonString. AppendAddressRecord adds to a record's fields the
 * largest CIDR block around the address that lies within the record's range.
 */
#include "JsonAnswers.h"

#include <charconv>
#include <ctime>

#include "DottedAddress.h"
#include "Json.h"
#include "LoadedDatabase.h"
#include "texts/GbkCodec.h"

namespace norrithd {
namespace {

void AppendNumber(std::string& out, uint64_t value) {
    // 20 characters hold the longest uint64_t, 18446744073709551615.
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendQuotedAddress(std::string& out, uint32_t address) {
    out.push_back('"');
    address_text::AppendAddress(out, address);
    out.push_back('"');
}

void AppendFields(std::string& out, const norrith_record& record) {
    cli::AppendJsonName(out, "index");
    AppendNumber(out, record.index);
    cli::AppendJsonName(out, "first");
    AppendQuotedAddress(out, record.first);
    cli::AppendJsonName(out, "last");
    AppendQuotedAddress(out, record.last);
    // The handle is opened for UTF-8: its texts go out as they are.
    cli::AppendJsonName(out, "region");
    cli::AppendJsonString(out, record.region);
    cli::AppendJsonName(out, "org");
    cli::AppendJsonString(out, record.org);
}

// A file name need not be UTF-8: bytes that break it become U+FFFD, so that
// the answer stays valid JSON.
void AppendPath(std::string& out, std::string_view path) {
    if (norrith::IsValidUtf8(path.data(), path.size())) {
        cli::AppendJsonString(out, path);
        return;
    }
    std::string shown;
    // For each position, the shortest run of one to four bytes that is valid UTF-8 is copied
    // whole; if none exists, that single byte becomes U+FFFD. "a\xFFb" gives 'a', a replacement
    // for 0xFF, then 'b'.
    for (std::size_t i = 0; i < path.size(); ++i) {
        std::size_t n = 1;
        while (n <= 4 && i + n <= path.size() && !norrith::IsValidUtf8(path.data() + i, n)) ++n;
        if (n <= 4 && i + n <= path.size()) {
            shown.append(path.substr(i, n));
            i += n - 1;
        } else {
            shown += "\xEF\xBF\xBD";
        }
    }
    cli::AppendJsonString(out, shown);
}

}  // namespace

void AppendNetwork(std::string& out, uint32_t address, uint32_t first, uint32_t last) {
    // The /32 of the address itself always fits, so the loop ends there at
    // the latest.
    unsigned prefix = 0;
    uint32_t mask = 0;
    for (;; ++prefix) {
        // Prefix 0 is special-cased because shifting a 32-bit value by 32 is undefined.
        mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
        const uint32_t base = address & mask;
        // At /32 the loop stops even if the address lies outside the range.
        if (prefix == 32 || (base >= first && (base | ~mask) <= last)) break;
    }
    address_text::AppendAddress(out, address & mask);
    out.push_back('/');
    AppendNumber(out, prefix);
}

void AppendAddressRecord(std::string& out, uint32_t address, const norrith_record& record) {
    out += "{\"address\":";
    AppendQuotedAddress(out, address);
    AppendFields(out, record);
    cli::AppendJsonName(out, "network");
    out.push_back('"');
    AppendNetwork(out, address, record.first, record.last);
    out += "\"}";
}

void AppendRecord(std::string& out, const norrith_record& record) {
    out.push_back('{');
    AppendFields(out, record);
    out.push_back('}');
}

void AppendError(std::string& out, std::string_view code, std::string_view error) {
    out += "{\"code\":\"";
    out += code;
    out += "\",\"error\":";
    cli::AppendJsonString(out, error);
    out.push_back('}');
}

void AppendNotFound(std::string& out, uint32_t address) {
    out += "{\"code\":\"ADDRESS_NOT_FOUND\",\"error\":\"no record holds ";
    address_text::AppendAddress(out, address);
    out += "\"}";
}

void AppendAddressInvalid(std::string& out) {
    AppendError(out, "ADDRESS_INVALID", "not a dotted IPv4 address (four decimal numbers 0 to 255)");
}

void AppendDatabaseInfo(std::string& out, const LoadedDatabase& db) {
    out += "{\"path\":";
    AppendPath(out, db.Path());
    out += ",\"size\":";
    AppendNumber(out, db.Size());
    out += ",\"records\":";
    AppendNumber(out, db.Count());
    out += ",\"last_record\":";
    // With no records, Last is not called and the field is null.
    if (db.Count() == 0)
        out += "null";
    else
        AppendRecord(out, db.Last());
    // The load time goes out in UTC as ISO 8601 with a Z; gmtime_r is the POSIX thread-safe form.
    const std::time_t loaded = std::chrono::system_clock::to_time_t(db.LoadedAt());
    std::tm utc{};
    gmtime_r(&loaded, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    out += ",\"loaded_at\":\"";
    out += stamp;
    out += "\"}";
}

}  // namespace norrithd
