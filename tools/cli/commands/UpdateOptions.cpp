/*
 * Turns the parsed line of `norrith update` into UpdateOptions, throwing UsageError at the first
 * argument or value it cannot accept. A rollback takes one FILE and nothing else but the format;
 * otherwise it takes URL and FILE, plus optional checksum, certificate, retry, size and lock
 * settings. Numbers go through one reader with a per-option limit, and both URLs must use http or
 * https. CheckUpdateLine runs the same reading and discards the result.
 */
#include "UpdateOptions.h"

#include <cctype>
#include <charconv>

namespace cli {
namespace {

// Null when the option was not given; otherwise a pointer into `line`, valid as long as it is.
const std::string* ValueOf(const CommandLine& line, const char* name) {
    const auto it = line.Values.find(name);
    return it == line.Values.end() ? nullptr : &it->second;
}

// from_chars takes digits only: no sign, space or "+". Without `used`, the whole text must be the
// number; with it, text may follow and its start is returned, e.g. "64M" gives 64 with `used` 2. A
// value above `limit` or too large for uint64_t gets the same message.
uint64_t ReadNumber(const std::string& text, const char* option, uint64_t limit, std::size_t* used = nullptr) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop == text.data() || (used == nullptr && stop != end) || value > limit)
        throw UsageError(std::string(option) + ": '" + text + "' is not a number from 0 to " + std::to_string(limit));
    if (used != nullptr) *used = static_cast<std::size_t>(stop - text.data());
    return value;
}

// Bytes, or KiB, MiB, GiB with K, M, G (KiB, MiB, GiB alike).
uint64_t ReadSize(const std::string& text) {
    // 2^40 bytes, the 1024G the range message names.
    constexpr uint64_t kLimit = uint64_t{1} << 40;
    std::size_t used = 0;
    const uint64_t number = ReadNumber(text, "--max-size", kLimit, &used);
    std::string unit = text.substr(used);
    // Upper-cased so "k", "mib" and "MiB" are read alike; an empty unit or "B" means bytes.
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsigned shift = 0;
    if (unit == "K" || unit == "KIB") shift = 10;
    else if (unit == "M" || unit == "MIB") shift = 20;
    else if (unit == "G" || unit == "GIB") shift = 30;
    else if (!unit.empty() && unit != "B")
        throw UsageError("--max-size: '" + text + "' is no size (bytes, or a number with K, M or G)");
    // Checked against kLimit shifted down so the shift below cannot pass 2^40: "4G" passes as 4 <=
    // 1024 and gives 4 << 30; "2048G" and "0" are refused.
    if (number == 0 || number > (kLimit >> shift))
        throw UsageError("--max-size: '" + text + "' is out of range (1 byte to 1024G)");
    return number << shift;
}

// Lower-cases first, so upper-case digits are accepted and the stored form is always lower-case.
std::string ReadSha256(const std::string& text) {
    std::string hex;
    for (const char c : text) hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw UsageError("--sha256: '" + text + "' is not 64 hexadecimal digits");
    return hex;
}

}  // namespace

UpdateOptions ReadUpdateOptions(const CommandLine& line) {
    UpdateOptions o;
    o.Rollback = line.Rollback;
    o.AllowShrink = line.AllowShrink;
    o.Json = line.Format == DataFormat::Json;
    // A rollback returns early, with no URL; any valued option, or --allow-shrink, is refused.
    if (o.Rollback) {
        if (line.Args.size() != 1) throw UsageError("usage: norrith update --rollback FILE");
        if (!line.Values.empty() || o.AllowShrink)
            throw UsageError("--rollback fetches nothing; it takes no other option but --format");
        o.File = line.Args[0];
        return o;
    }
    if (line.Args.size() != 2) throw UsageError("usage: norrith update [OPTIONS] URL FILE");
    o.Url = line.Args[0];
    o.File = line.Args[1];
    // Both checksum options are read before they are found to clash, so a malformed --sha256 is
    // reported first.
    if (const std::string* v = ValueOf(line, "--sha256")) o.Sha256 = ReadSha256(*v);
    if (const std::string* v = ValueOf(line, "--sha256-url")) o.Sha256Url = *v;
    if (!o.Sha256.empty() && !o.Sha256Url.empty()) throw UsageError("--sha256 and --sha256-url exclude each other");
    if (const std::string* v = ValueOf(line, "--cacert")) o.CaCert = *v;
    // Retries run from 0 to 10; the lock timeout from 0 to 86400 seconds.
    if (const std::string* v = ValueOf(line, "--retries")) o.Retries = static_cast<unsigned>(ReadNumber(*v, "--retries", 10));
    if (const std::string* v = ValueOf(line, "--max-size")) o.MaxSize = ReadSize(*v);
    if (const std::string* v = ValueOf(line, "--lock-timeout"))
        o.LockTimeoutSeconds = static_cast<unsigned>(ReadNumber(*v, "--lock-timeout", 86400));
    // The scheme is the text before the first "://", lower-cased; a URL without "://" has an empty
    // scheme and is refused. An empty Sha256Url is skipped.
    for (const std::string* url : {&o.Url, &o.Sha256Url}) {
        std::string scheme = url->substr(0, url->find("://") == std::string::npos ? 0 : url->find("://"));
        for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!url->empty() && scheme != "http" && scheme != "https")
            throw UsageError("'" + *url + "' is not an http:// or https:// URL");
    }
    return o;
}

// Only the throwing matters here; the options read are dropped.
void CheckUpdateLine(const CommandLine& line) { (void)ReadUpdateOptions(line); }

}  // namespace cli
