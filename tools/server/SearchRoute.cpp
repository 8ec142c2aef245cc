// GET /v1/search: the records whose texts match, in record order, a page at
// a time.
#include <charconv>
#include <string>

#include "JsonAnswers.h"
#include "QueryParameters.h"
#include "Router.h"
#include "Utf8.h"

namespace norrithd {
namespace {

// The largest page; the text of the limit error names the same number.
constexpr uint32_t kMaxLimit = 10'000;

// A search's defaults: both text fields, neither flag, starting from record 1, with 100 matches a
// page.
struct SearchQuery {
    unsigned Fields = NORRITH_SEARCH_REGION | NORRITH_SEARCH_ORG;
    bool Exact = false;
    bool IgnoreCase = false;
    uint32_t Start = 1;
    uint32_t Limit = 100;
    // FSearchText outlives the request, so this flag alone tells whether this request gave a text.
    bool HasText = false;
};

// Only these four spellings are accepted; "yes" or "" fail.
bool ParseFlag(std::string_view value, bool& flag) {
    if (value == "1" || value == "true") flag = true;
    else if (value == "0" || value == "false") flag = false;
    else return false;
    return true;
}

// The whole text must be digits in range: "5x", "+5", "" and a number past uint32 all fail.
bool ParseCount(std::string_view value, uint32_t least, uint32_t most, uint32_t& count) {
    uint32_t n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size() || n < least || n > most) return false;
    count = n;
    return true;
}

// Empty names fail, so "region," is refused; a repeat such as "org,org" is allowed.
bool ParseFields(std::string_view value, unsigned& fields) {
    fields = 0;
    for (;;) {
        const std::size_t comma = value.find(',');
        const std::string_view name = value.substr(0, comma);
        if (name == "region") fields |= NORRITH_SEARCH_REGION;
        else if (name == "org") fields |= NORRITH_SEARCH_ORG;
        else return false;
        if (comma == std::string_view::npos) return true;
        value.remove_prefix(comma + 1);
    }
}

void BadSearch(Reply& reply, const std::string& why) {
    reply.Status = 400;
    AppendError(reply.Body, "SEARCH_INVALID", why);
}

}  // namespace

void Router::AnswerSearch(std::string_view query, const LoadedDatabase& db, Reply& reply) {
    SearchQuery q;
    std::string bad;
    // Unknown names are ignored, and a repeated name keeps its last value; the first bad value
    // stops the walk and leaves its name in bad.
    ForEachQueryParameter(query, [&](std::string_view name, std::string_view value) {
        bool ok = true;
        if (name == "text") {
            // The library takes the text up to its first NUL: one inside would
            // search for less than was asked.
            ok = DecodeQueryText(value, FSearchText) && cli::IsValidUtf8(FSearchText) &&
                 FSearchText.find('\0') == std::string::npos;
            q.HasText = ok;
        } else if (name == "fields") {
            ok = ParseFields(value, q.Fields);
        } else if (name == "exact") {
            ok = ParseFlag(value, q.Exact);
        } else if (name == "ignore_case") {
            ok = ParseFlag(value, q.IgnoreCase);
        } else if (name == "start") {
            ok = ParseCount(value, 1, UINT32_MAX, q.Start);
        } else if (name == "limit") {
            ok = ParseCount(value, 1, kMaxLimit, q.Limit);
        }
        if (!ok) bad = std::string(name);
        return ok;
    });
    if (!bad.empty()) {
        if (bad == "text") return BadSearch(reply, "text is not percent-encoded UTF-8 without NUL");
        if (bad == "fields") return BadSearch(reply, "fields takes region, org or region,org");
        if (bad == "start") return BadSearch(reply, "start takes a record number from 1");
        if (bad == "limit") return BadSearch(reply, "limit takes a number from 1 to 10000");
        // Only exact and ignore_case are left to fail here.
        return BadSearch(reply, bad + " takes 0 or 1");
    }
    // Also catches a text given as "text=" or as "text" alone, which decodes to nothing.
    if (!q.HasText || FSearchText.empty()) return BadSearch(reply, "text is missing or empty");

    unsigned mode = q.Fields;
    if (q.Exact) mode |= NORRITH_SEARCH_EXACT;
    if (q.IgnoreCase) mode |= NORRITH_SEARCH_IGNORE_CASE;
    reply.Body += "{\"matches\":[";
    uint32_t found = 0;
    uint32_t last = 0;
    norrith_record record;
    // Each call returns the first match at or after start, or 0 for none. With start 1, limit 2
    // and matches at 3, 7 and 9, the page holds 3 and 7, and next is 8.
    for (uint32_t start = q.Start; found < q.Limit && start <= db.Count(); ++found) {
        const uint32_t index = norrith_search(db.Db(), start, FSearchText.c_str(), mode, &record);
        if (index == 0) break;
        if (found > 0) reply.Body.push_back(',');
        AppendRecord(reply.Body, record);
        last = index;
        start = index + 1;
    }
    // A full page may have more after it; the next page then starts past
    // its last match.
    reply.Body += "],\"next\":";
    // A full page whose last match is the last record has nothing after it and gets null. A full
    // page that ends earlier gets a next even when no further match exists.
    if (found == q.Limit && last < db.Count())
        reply.Body += std::to_string(last + 1);
    else
        reply.Body += "null";
    reply.Body.push_back('}');
}

}  // namespace norrithd
