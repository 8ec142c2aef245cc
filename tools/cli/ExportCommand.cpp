// norrith export: the records as CSV ranges, CIDR blocks or a MaxMind DB.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "AddressMap.h"
#include "AddressText.h"
#include "AtomicFile.h"
#include "Commands.h"
#include "CsvField.h"
#include "Database.h"
#include "GbkText.h"
#include "LineWriter.h"
#include "LocationTable.h"
#include "MmdbWriter.h"
#include "TextRenderer.h"

namespace cli {
namespace {

// The UTF-8 form of the texts in a LocationTable, each converted once. A text
// that is not GBK cannot be converted, and the record that holds it is named.
class Utf8Texts {
public:
    Utf8Texts(const Database& db, const LocationTable& table) : FDb(db), FTable(table) {}

    const std::string& Get(uint32_t text, int32_t record) {
        if (text >= FDone.size()) FDone.resize(FTable.TextCount());
        std::optional<std::string>& done = FDone[text];
        if (!done) {
            done = FGbk.ToUtf8(FTable.Text(text));
            if (!done)
                throw CommandError(FDb.Path() + ": record " + std::to_string(record) +
                                   ": text is not valid GBK (a MaxMind DB holds UTF-8 texts)");
        }
        return *done;
    }

private:
    const Database& FDb;
    const LocationTable& FTable;
    GbkText FGbk;
    std::vector<std::optional<std::string>> FDone;
};

const TIPInfoRec& ReadRecord(const Database& db, int32_t index) {
    const TIPInfoRec* r = db.Record(index);
    if (r == nullptr) throw CommandError(db.Path() + ": record " + std::to_string(index) + " cannot be read");
    return *r;
}

// A line is put in the buffer only once its texts are had, so that on
// standard output what was written before a bad text is whole lines, as
// dump leaves it.
[[noreturn]] void FlushAndRethrow(LineWriter& out) {
    out.Flush();
    throw;
}

// The record's Region and Org in the output encoding, valid until the next
// call. Texts are converted as the records ask for them, as dump does, so
// that records pointing into one long text cost time but no memory beyond
// the line being written.
std::pair<const std::string*, const std::string*> RecordTexts(TextRenderer& texts, const Database& db,
                                                              const TIPInfoRec& r, int32_t record) {
    std::string problem;
    const std::string* region = texts.Converted(r.Region, problem);
    const std::string* org = region ? texts.Converted(r.Org, problem) : nullptr;
    if (org == nullptr) throw CommandError(db.Path() + ": record " + std::to_string(record) + ": " + problem);
    return {region, org};
}

void AppendCsvTexts(std::string& out, std::pair<const std::string*, const std::string*> texts) {
    out.push_back(',');
    AppendCsvField(out, *texts.first);
    out.push_back(',');
    AppendCsvField(out, *texts.second);
}

void WriteCsv(const Database& db, Encoding encoding, std::FILE* stream) {
    GbkText gbk;
    TextRenderer texts(encoding, gbk);
    LineWriter out(stream);
    out.Buffer() += "start_ip,end_ip,region,org";
    out.LineDone();
    try {
        for (int32_t i = 1; i <= db.Count(); ++i) {
            const TIPInfoRec& r = ReadRecord(db, i);
            const auto recordTexts = RecordTexts(texts, db, r, i);
            std::string& line = out.Buffer();
            AppendAddress(line, r.StartIP);
            line.push_back(',');
            AppendAddress(line, r.EndIP);
            AppendCsvTexts(line, recordTexts);
            out.LineDone();
        }
    } catch (const CommandError&) {
        FlushAndRethrow(out);
    }
    out.Flush();
}

void WriteCidr(const Database& db, Encoding encoding, std::FILE* stream) {
    GbkText gbk;
    TextRenderer texts(encoding, gbk);
    LineWriter out(stream);
    out.Buffer() += "network,region,org";
    out.LineDone();
    std::string textColumns;
    try {
        for (const AddressSpan& span : AnsweringRecords(db)) {
            if (span.Record == 0) continue;
            const TIPInfoRec& r = ReadRecord(db, span.Record);
            textColumns.clear();
            AppendCsvTexts(textColumns, RecordTexts(texts, db, r, span.Record));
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

void WriteMmdb(const Database& db, const std::string& output, std::FILE* stream) {
    LocationTable table;
    Utf8Texts texts(db, table);
    mmdb::DataSection data;
    std::vector<int64_t> offsetOfPair;  // -1 until the pair's map is written
    std::vector<mmdb::Range> ranges;
    for (const AddressSpan& span : AnsweringRecords(db)) {
        if (span.Record == 0) continue;
        const TIPInfoRec& r = ReadRecord(db, span.Record);
        uint32_t pair;
        try {
            pair = table.Add(r.Region, r.Org);
        } catch (const TextsTooLarge& e) {
            throw CommandError(db.Path() + ": " + e.what() + ", more than a MaxMind DB export keeps");
        }
        if (pair >= offsetOfPair.size()) offsetOfPair.resize(pair + 1, -1);
        if (offsetOfPair[pair] < 0)
            offsetOfPair[pair] = data.AddMap({{"region", texts.Get(table.RegionOf(pair), span.Record)},
                                              {"org", texts.Get(table.OrgOf(pair), span.Record)}});
        ranges.push_back({span.Start, span.End, static_cast<uint32_t>(offsetOfPair[pair])});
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
        case ExportFormat::Csv: return WriteCsv(db, line.TextEncoding, stream);
        case ExportFormat::Cidr: return WriteCidr(db, line.TextEncoding, stream);
        case ExportFormat::Mmdb: return WriteMmdb(db, line.Args[1], stream);
    }
}

}  // namespace

int RunExport(const CommandLine& line, const Streams& io) {
    const std::string& input = line.Args[0];
    const std::string& output = line.Args[1];
    if (output == "-") {
        const Database db(input);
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
    const Database db(input);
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
