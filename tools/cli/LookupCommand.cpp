// norrith lookup: the record of each address, from the arguments or streamed
// from standard input.
#include <cerrno>
#include <cstring>
#include <string_view>

#include "AddressText.h"
#include "Commands.h"
#include "Database.h"
#include "GbkText.h"
#include "LineWriter.h"
#include "TextRenderer.h"
#include "TypedText.h"

namespace cli {
namespace {

// Answers one typed address per call by appending one output line, and counts lines and misses for
// the exit status.
class Lookup {
public:
    Lookup(const Database& db, TextRenderer& texts, LineWriter& out) : FDb(db), FTexts(texts), FOut(out) {}

    void Line(std::string_view given) {
        given = TrimTyped(given);
        std::string& out = FOut.Buffer();
        // The given text is echoed first, so each answer reads as the input, a TAB, then either
        // range TAB Region TAB Org or a message.
        const std::size_t echoed = out.size();
        out.append(given);
        for (std::size_t i = echoed; i < out.size(); ++i)
            if (out[i] == '\t') out[i] = ' ';  // keep the columns
        out.push_back('\t');
        ++FLines;

        // A text that fails to parse never reaches Find. Both kinds of failure count as misses, so
        // exit status 1 covers either one.
        const auto address = ParseTypedAddress(given);
        const TIPInfoRec* r = address ? FDb.Find(*address) : nullptr;
        if (r == nullptr) {
            out += address ? "not found" : "not a valid address";
            ++FMisses;
        } else {
            AppendShownRecord(out, *r, FTexts);
        }
        FOut.LineDone();
    }

    uint64_t Lines() const { return FLines; }
    uint64_t Misses() const { return FMisses; }

private:
    const Database& FDb;
    TextRenderer& FTexts;
    LineWriter& FOut;
    uint64_t FLines = 0;
    uint64_t FMisses = 0;
};

// Reads 1 MiB chunks and hands each LF-ended line to Line. A line longer than a chunk keeps
// growing the buffer, because the buffer is resized to what it holds plus another chunk.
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
            lookup.Line(pending.substr(0, end));
            pending.remove_prefix(end + 1);
        }
        // Keep the unfinished last line for the next chunk.
        std::memmove(buffer.data(), pending.data(), pending.size());
        filled = pending.size();
        // fread returns 0 at the end of input or on an error. Either way the loop stops, after the
        // lines already read have been handled.
        if (got == 0) break;
    }
    if (std::ferror(in)) throw CommandError(std::string("cannot read standard input: ") + std::strerror(errno));
    // A last line without a final LF is still looked up.
    if (filled > 0) lookup.Line(std::string_view(buffer.data(), filled));
}

}  // namespace

int RunLookup(const CommandLine& line, const Streams& io) {
    const Database db(line.Args[0]);
    GbkText gbk;
    TextRenderer texts(line.TextEncoding, gbk);
    LineWriter out(io.Out);
    Lookup lookup(db, texts, out);
    // Addresses given after the database path take the place of standard input.
    if (line.Args.size() > 1) {
        for (std::size_t i = 1; i < line.Args.size(); ++i) lookup.Line(line.Args[i]);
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
