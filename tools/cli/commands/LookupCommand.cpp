// norrith lookup: the record of each address, from the arguments or streamed
// from standard input.
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "AddressText.h"
#include "Commands.h"
#include "Database.h"
#include "texts/GbkCodec.h"
#include "Json.h"
#include "JsonRecordWriter.h"
#include "LineWriter.h"
#include "TextRenderer.h"
#include "TypedText.h"

namespace cli {
namespace {

// Lines are answered in batches: the library overlaps the memory reads of a
// batch's lookups, which a stream of random addresses spends most of its
// time waiting for.
class Lookup {
public:
    static constexpr std::size_t kBatch = 512;

    Lookup(const Database& db, Encoding encoding, bool json, LineWriter& out)
        : FDb(db), FEncoding(encoding), FJsonLines(json), FOut(out) {
        FLines.reserve(kBatch);
        FAddresses.reserve(kBatch);
        FFound.resize(kBatch);
    }

    // `given` must stay as it is until the next Answer().
    void Add(std::string_view given) {
        given = address_text::TrimTyped(given);
        const auto address = ParseTypedAddress(given);
        FLines.push_back({given, address.has_value()});
        if (address) FAddresses.push_back(*address);
        if (FLines.size() == kBatch) Answer();
    }

    // Writes the lines added so far.
    void Answer() {
        FDb.FindMany(FAddresses.data(), FAddresses.size(), FFound.data());
        std::size_t next = 0;
        for (const PendingLine& line : FLines) {
            const norrith_record* r = line.IsAddress ? &FFound[next++] : nullptr;
            const bool miss = r == nullptr || r->index == 0;
            FMisses += miss;
            if (FJsonLines)
                AppendJson(line, miss ? nullptr : r, r ? "not found" : "not a valid address");
            else
                AppendTsv(line, miss ? nullptr : r, r ? "not found" : "not a valid address");
            FOut.LineDone();
        }
        FCount += FLines.size();
        FLines.clear();
        FAddresses.clear();
    }

    uint64_t Lines() const { return FCount; }
    uint64_t Misses() const { return FMisses; }

private:
    struct PendingLine {
        std::string_view Given;
        bool IsAddress;
    };

    // `r` null for a miss, which `why` tells.
    void AppendTsv(const PendingLine& line, const norrith_record* r, const char* why) {
        std::string& out = FOut.Buffer();
        const std::size_t echoed = out.size();
        out.append(line.Given);
        for (std::size_t i = echoed; i < out.size(); ++i)
            if (out[i] == '\t') out[i] = ' ';  // keep the columns
        out.push_back('\t');
        if (r == nullptr)
            out += why;
        else
            AppendShownRecord(out, *r, FEncoding);
    }

    // The address as given; a line that is not UTF-8 is read as the texts
    // are, from GBK, so that the JSON stays UTF-8.
    void AppendJson(const PendingLine& line, const norrith_record* r, const char* why) {
        std::string& out = FOut.Buffer();
        out.push_back('{');
        if (norrith::IsValidUtf8(line.Given.data(), line.Given.size())) {
            AppendJsonName(out, "address");
            AppendJsonString(out, line.Given);
        } else {
            FGiven.assign(line.Given);
            FJson.AppendText(out, "address", FGiven.c_str());
        }
        if (r != nullptr) {
            FJson.AppendFields(out, *r);
        } else {
            out += ",\"index\":null,\"first\":null,\"last\":null,\"region\":null,\"org\":null,\"error\":";
            AppendJsonString(out, why);
        }
        out.push_back('}');
    }

    const Database& FDb;
    Encoding FEncoding;
    bool FJsonLines;
    JsonRecordWriter FJson{Encoding::Gbk};
    std::string FGiven;
    LineWriter& FOut;
    std::vector<PendingLine> FLines;
    std::vector<uint32_t> FAddresses;
    std::vector<norrith_record> FFound;
    uint64_t FCount = 0;
    uint64_t FMisses = 0;
};

void StreamLines(std::FILE* in, Lookup& lookup) {
    constexpr std::size_t kChunk = 1 << 20;
    std::string buffer;
    std::size_t filled = 0;
    for (;;) {
        buffer.resize(filled + kChunk);
        const std::size_t got = std::fread(buffer.data() + filled, 1, kChunk, in);
        filled += got;
        std::string_view pending(buffer.data(), filled);
        for (std::size_t end; (end = pending.find('\n')) != std::string_view::npos;) {
            lookup.Add(pending.substr(0, end));
            pending.remove_prefix(end + 1);
        }
        // The lines point into the buffer: answered before it moves.
        lookup.Answer();
        // Keep the unfinished last line for the next chunk.
        std::memmove(buffer.data(), pending.data(), pending.size());
        filled = pending.size();
        if (got == 0) break;
    }
    if (std::ferror(in)) throw CommandError(std::string("cannot read standard input: ") + std::strerror(errno));
    if (filled > 0) lookup.Add(std::string_view(buffer.data(), filled));
    lookup.Answer();
}

}  // namespace

int RunLookup(const CommandLine& line, const Streams& io) {
    // A GBK handle opens fastest, which is most of what one address costs.
    const Database db(line.Args[0], Encoding::Gbk);
    LineWriter out(io.Out);
    Lookup lookup(db, line.TextEncoding, line.Format == DataFormat::Json, out);
    if (line.Args.size() > 1) {
        for (std::size_t i = 1; i < line.Args.size(); ++i) lookup.Add(line.Args[i]);
        lookup.Answer();
    } else {
        StreamLines(io.In, lookup);
    }
    out.Flush();
    if (lookup.Misses() == 0) return 0;
    std::fprintf(io.Err, "norrith: %s: %llu of %llu addresses not valid or not found\n", db.Path().c_str(),
                 static_cast<unsigned long long>(lookup.Misses()),
                 static_cast<unsigned long long>(lookup.Lines()));
    return 1;
}

}  // namespace cli
