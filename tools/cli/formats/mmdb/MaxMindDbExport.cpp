/*
 * Writes a database's answering records as a MaxMind DB. Every span with a record is collected,
 * and its texts are placed in one TextNumbers. After numbering, the total size of the distinct
 * texts is capped. Each distinct pair of region and org then becomes one data map, shared by every
 * range with that pair. The whole file is built in memory and written with one fwrite, so every
 * DatabaseError is thrown before any byte is written.
 */
#include "MaxMindDbExport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "AddressMap.h"
#include "DistinctTexts.h"
#include "MmdbWriter.h"
#include "TextRenderer.h"

namespace cli {
namespace {

// SOURCE_DATE_EPOCH, where set, makes the file the same on every build.
uint64_t BuildEpoch() {
    // An empty SOURCE_DATE_EPOCH counts as unset.
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed != nullptr && *fixed != '\0') {
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(fixed, &end, 10);
        // A value is refused when part of it is not digits, when it is out of range (ERANGE), or
        // when it begins with '-', which strtoull would otherwise wrap to a huge number. Any
        // refused value falls back to the current time.
        if (errno == 0 && *end == '\0' && *fixed != '-') return value;
    }
    return static_cast<uint64_t>(std::time(nullptr));
}

// The MaxMind DB holds each distinct text once, in memory until it is
// written whole: a file whose records point at the suffixes of one long
// text would make it gigabytes.
constexpr std::size_t kMaxMmdbTextBytes = std::size_t{32} << 20;

}  // namespace

void WriteMaxMindDb(const Database& db, std::FILE* stream) {
    // Held keeps the places returned by Place. They become text numbers through Of only after
    // Number() has run, which is why there are two loops.
    struct Held {
        AddressSpan Span;
        uint32_t Region, Org;  // places
    };
    TextNumbers texts;
    std::vector<Held> held;
    for (const AddressSpan& span : AnsweringRecords(db)) {
        // A span whose Record is 0 gets no range, so the tree gives its addresses no data.
        if (span.Record == 0) continue;
        const norrith_record r = db.Record(span.Record);
        held.push_back({span, texts.Place(r.region), texts.Place(r.org)});
    }
    texts.Number();
    std::size_t textBytes = 0;
    // The total counts each distinct text once, however many records hold it.
    for (uint32_t t = 0; t < texts.Count(); ++t) textBytes += texts.Length(t);
    if (textBytes > kMaxMmdbTextBytes)
        throw DatabaseError(db.Path() + ": its records hold more than " + std::to_string(kMaxMmdbTextBytes >> 20) +
                           " MiB of distinct texts, more than a MaxMind DB export keeps");

    mmdb::DataSection data;
    std::unordered_map<uint64_t, uint32_t> offsetOfPair;  // by the pair's text numbers
    std::vector<mmdb::Range> ranges;
    ranges.reserve(held.size());
    for (const Held& h : held) {
        // The region's number fills the high 32 bits and the org's the low ones. Region 3 and org
        // 7 give 0x0000000300000007.
        const uint64_t pair = uint64_t{texts.Of(h.Region)} << 32 | texts.Of(h.Org);
        auto it = offsetOfPair.find(pair);
        if (it == offsetOfPair.end()) {
            const char* region = texts.Text(h.Region);
            const char* org = texts.Text(h.Org);
            // The check runs once per distinct pair. The first pair that fails WasGbk stops the
            // export.
            if (!WasGbk(region) || !WasGbk(org))
                throw DatabaseError(db.Path() + ": record " + std::to_string(h.Span.Record) +
                                   ": text is not valid GBK (a MaxMind DB holds UTF-8 texts)");
            // AddMap returns the map's offset in the data section, and every later range with this
            // pair reuses it.
            it = offsetOfPair.emplace(pair, data.AddMap({{"region", region}, {"org", org}})).first;
        }
        // Ranges are added in the order AnsweringRecords gives the spans.
        ranges.push_back({h.Span.Start, h.Span.End, it->second});
    }

    mmdb::Metadata metadata;
    metadata.DatabaseType = "QQWry";
    metadata.Languages = {"zh-CN"};
    metadata.Description = {{"en", "IPv4 location ranges of a QQWry database, exported by norrith"},
                            {"zh-CN", "由 norrith 从纯真IP数据库导出的IPv4地址位置数据"}};
    metadata.BuildEpoch = BuildEpoch();
    std::string file;
    try {
        file = mmdb::BuildIpv4Database(ranges, data, metadata);
    } catch (const std::length_error& e) {
        throw std::runtime_error(e.what());  // of the output
    }
    // The whole file goes out in one fwrite. A short count is reported with errno.
    if (std::fwrite(file.data(), 1, file.size(), stream) != file.size())
        throw std::runtime_error(std::string("cannot write: ") + std::strerror(errno));
}

}  // namespace cli
