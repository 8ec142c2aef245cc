// norrith export: the records as CSV ranges, CIDR blocks or a MaxMind DB.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <utility>

#include "AddressMap.h"
#include "AddressText.h"
#include "AtomicFile.h"
#include "Commands.h"
#include "Csv.h"
#include "Database.h"
#include "DistinctTexts.h"
#include "LineWriter.h"
#include "MmdbWriter.h"
#include "TextRenderer.h"

namespace cli {
namespace {

// A line is put in the buffer only once its texts are had, so that on
// standard output what was written before a bad text is whole lines, as
// dump leaves it.
[[noreturn]] void FlushAndRethrow(LineWriter& out) {
    out.Flush();
    throw;
}

// The record's Region and Org, which the handle gives in the output
// encoding already, once both can be written.
std::pair<const char*, const char*> RecordTexts(const TextRenderer& texts, const Database& db,
                                                const norrith_record& r) {
    const char* problem = texts.ConvertedProblem(r.region);
    if (problem == nullptr) problem = texts.ConvertedProblem(r.org);
    if (problem != nullptr) throw CommandError(db.Path() + ": record " + std::to_string(r.index) + ": " + problem);
    return {r.region, r.org};
}

void AppendCsvTexts(std::string& out, std::pair<const char*, const char*> texts) {
    out.push_back(',');
    AppendCsvField(out, texts.first);
    out.push_back(',');
    AppendCsvField(out, texts.second);
}

void WriteCsv(const Database& db, bool bom, std::FILE* stream) {
    const TextRenderer texts(db.TextEncoding());
    LineWriter out(stream);
    if (bom) out.Buffer() += kUtf8Bom;
    out.Buffer() += "start_ip,end_ip,region,org";
    out.LineDone();
    try {
        for (uint32_t i = 1; i <= db.Count(); ++i) {
            const norrith_record r = db.Record(i);
            const auto recordTexts = RecordTexts(texts, db, r);
            std::string& line = out.Buffer();
            AppendAddress(line, r.first);
            line.push_back(',');
            AppendAddress(line, r.last);
            AppendCsvTexts(line, recordTexts);
            out.LineDone();
        }
    } catch (const CommandError&) {
        FlushAndRethrow(out);
    }
    out.Flush();
}

void WriteCidr(const Database& db, bool bom, std::FILE* stream) {
    const TextRenderer texts(db.TextEncoding());
    LineWriter out(stream);
    if (bom) out.Buffer() += kUtf8Bom;
    out.Buffer() += "network,region,org";
    out.LineDone();
    std::string textColumns;
    try {
        for (const AddressSpan& span : AnsweringRecords(db)) {
            if (span.Record == 0) continue;
            textColumns.clear();
            AppendCsvTexts(textColumns, RecordTexts(texts, db, db.Record(span.Record)));
            ForEachCidrBlock(span.Start, span.End, [&](uint32_t first, int prefix) {
                std::string& line = out.Buffer();
                AppendAddress(line, first);
                line.push_back('/');
                line += std::to_string(prefix);
                line += textColumns;
                out.LineDone();
            });
        }
    } catch (const CommandError&) {
        FlushAndRethrow(out);
    }
    out.Flush();
}

// SOURCE_DATE_EPOCH, where set, makes the file the same on every build.
uint64_t BuildEpoch() {
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed != nullptr && *fixed != '\0') {
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(fixed, &end, 10);
        if (errno == 0 && *end == '\0' && *fixed != '-') return value;
    }
    return static_cast<uint64_t>(std::time(nullptr));
}

// The MaxMind DB holds each distinct text once, in memory until it is
// written whole: a file whose records point at the suffixes of one long
// text would make it gigabytes.
constexpr std::size_t kMaxMmdbTextBytes = std::size_t{32} << 20;

// From a UTF-8 handle, whatever the output encoding: a MaxMind DB holds
// UTF-8 texts.
void WriteMmdb(const Database& db, const std::string& output, std::FILE* stream) {
    struct Held {
        AddressSpan Span;
        uint32_t Region, Org;  // places
    };
    TextNumbers texts;
    std::vector<Held> held;
    for (const AddressSpan& span : AnsweringRecords(db)) {
        if (span.Record == 0) continue;
        const norrith_record r = db.Record(span.Record);
        held.push_back({span, texts.Place(r.region), texts.Place(r.org)});
    }
    texts.Number();
    std::size_t textBytes = 0;
    for (uint32_t t = 0; t < texts.Count(); ++t) textBytes += texts.Length(t);
    if (textBytes > kMaxMmdbTextBytes)
        throw CommandError(db.Path() + ": its records hold more than " + std::to_string(kMaxMmdbTextBytes >> 20) +
                           " MiB of distinct texts, more than a MaxMind DB export keeps");

    mmdb::DataSection data;
    std::unordered_map<uint64_t, uint32_t> offsetOfPair;  // by the pair's text numbers
    std::vector<mmdb::Range> ranges;
    ranges.reserve(held.size());
    for (const Held& h : held) {
        const uint64_t pair = uint64_t{texts.Of(h.Region)} << 32 | texts.Of(h.Org);
        auto it = offsetOfPair.find(pair);
        if (it == offsetOfPair.end()) {
            const char* region = texts.Text(h.Region);
            const char* org = texts.Text(h.Org);
            if (!WasGbk(region) || !WasGbk(org))
                throw CommandError(db.Path() + ": record " + std::to_string(h.Span.Record) +
                                   ": text is not valid GBK (a MaxMind DB holds UTF-8 texts)");
            it = offsetOfPair.emplace(pair, data.AddMap({{"region", region}, {"org", org}})).first;
        }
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
        throw CommandError(output + ": " + e.what());
    }
    if (std::fwrite(file.data(), 1, file.size(), stream) != file.size())
        throw std::runtime_error(std::string("cannot write: ") + std::strerror(errno));
}

void Write(const CommandLine& line, const Database& db, std::FILE* stream) {
    switch (line.Format) {
        case DataFormat::Cidr: return WriteCidr(db, line.Bom, stream);
        case DataFormat::Mmdb: return WriteMmdb(db, line.Args[1], stream);
        default: return WriteCsv(db, line.Bom, stream);
    }
}

}  // namespace

int RunExport(const CommandLine& line, const Streams& io) {
    const std::string& input = line.Args[0];
    const std::string& output = line.Args[1];
    // A MaxMind DB holds UTF-8 whatever --encoding says.
    const Encoding encoding = line.Format == DataFormat::Mmdb ? Encoding::Utf8 : line.TextEncoding;
    if (output == "-") {
        const Database db(input, encoding);
        Write(line, db, io.Out);
        return 0;
    }
    if (SameFile(input, output)) throw CommandError(output + ": is the database itself; choose another OUTPUT");
    // The output is checked, and its temporary file made, before the work.
    std::unique_ptr<AtomicFile> file;
    try {
        file = std::make_unique<AtomicFile>(output);
    } catch (const std::runtime_error& e) {
        throw CommandError(output + ": " + e.what());
    }
    const Database db(input, encoding);
    try {
        Write(line, db, file->Stream());
        file->Commit();
    } catch (const CommandError&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw CommandError(output + ": " + e.what());
    }
    return 0;
}

}  // namespace cli
