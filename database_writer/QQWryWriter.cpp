/*
 * Builds a QQWry database in one growing byte string. It writes an 8-byte header left zero, one
 * shared 0x00, then each record's EndIP and texts, then the index of StartIP and 3-byte record
 * offsets. Last, it patches the header with where the index starts and where its last entry
 * starts. A text already written is reached through a return redirect to its first copy, and a
 * repeated (Region, Org) pair through a move redirect to the first holder's fields, so each
 * distinct text and pair is stored once. Every offset that a redirect or index entry will carry is
 * checked against kOffsetLimit before it is used.
 */
#include "QQWryWriter.h"

#include <map>
#include <utility>

#include "image/Format.h"

namespace qqwry {
namespace {

using norrith::kOffsetLimit;

// Numbers are appended little-endian and texts end with a 0x00. Here is the offset the next byte
// will take, which is what redirects and index entries store.
class Output {
public:
    std::string Bytes;

    uint32_t Here() const { return static_cast<uint32_t>(Bytes.size()); }
    void U8(uint8_t v) { Bytes.push_back(static_cast<char>(v)); }
    void U24(uint32_t v) {
        for (int i = 0; i < 3; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Text(const std::string& t) {
        Bytes += t;
        U8(0);
    }
};

// Throws for record `record` when `offset` is kOffsetLimit or more, since such an offset cannot be
// stored in the format's 3 bytes.
void RequireReachable(std::size_t record, uint32_t offset) {
    if (offset >= kOffsetLimit)
        throw WriterError(record, "database too large: offset beyond what 3-byte offsets reach");
}

}  // namespace

std::string TextProblem(const std::string& text) {
    // Texts are stored zero-ended, so a 0x00 inside would cut the text short when it is read back.
    if (text.find('\0') != std::string::npos) return "text contains a 0x00 byte";
    // An empty text is allowed: it is written as a lone 0x00, or as a redirect to the shared one.
    if (!text.empty()) {
        const auto first = static_cast<unsigned char>(text[0]);
        if (!norrith::BeginsText(first))
            return "text begins with a byte the format reads as a field kind (0x01, 0x02 or 0xFF)";
    }
    return {};
}

std::string BuildDatabase(const std::vector<WriterRecord>& records) {
    if (records.empty()) throw WriterError(0, "a database needs at least one record");
    Output out;
    out.U32(0);  // header, filled in at the end
    out.U32(0);
    // One shared 0x00 for an empty Region that must not hide its Org.
    const uint32_t emptyText = out.Here();
    out.U8(0);

    std::map<std::string, uint32_t> inlineText;                       // text -> first inline copy
    std::map<std::pair<std::string, std::string>, uint32_t> pairBlock;  // fields of first holder
    std::vector<uint32_t> recordOffsets;
    recordOffsets.reserve(records.size());

    // Writes one field. An empty text becomes a bare 0x00. A text seen before becomes a return
    // redirect to its first copy. Any other text is written inline, and its offset is remembered
    // for later redirects.
    auto writeField = [&](std::size_t i, const std::string& text) {
        if (text.empty()) {
            out.U8(0);
            return;
        }
        if (auto it = inlineText.find(text); it != inlineText.end()) {
            out.U8(norrith::kReturnRedirect);
            out.U24(it->second);
            return;
        }
        RequireReachable(i, out.Here());
        inlineText.emplace(text, out.Here());
        out.Text(text);
    };

    for (std::size_t i = 0; i < records.size(); ++i) {
        const WriterRecord& r = records[i];
        for (const std::string* t : {&r.Region, &r.Org})
            if (auto problem = TextProblem(*t); !problem.empty()) throw WriterError(i, problem);

        // This offset goes into the record's 3-byte index entry, so it is checked before it is
        // stored.
        RequireReachable(i, out.Here());
        recordOffsets.push_back(out.Here());
        out.U32(r.EndIP);

        auto key = std::make_pair(r.Region, r.Org);
        // A repeated pair stores only a move redirect to the first holder's fields, which begin
        // right after that record's EndIP. For example, the second of two records with Region "A"
        // and Org "B" takes 8 bytes: its EndIP, the redirect byte and a 3-byte offset.
        if (auto it = pairBlock.find(key); it != pairBlock.end()) {
            out.U8(norrith::kMoveRedirect);
            out.U24(it->second);
            continue;
        }
        RequireReachable(i, out.Here());
        pairBlock.emplace(std::move(key), out.Here());
        if (r.Region.empty() && r.Org.empty()) {
            out.U8(0);  // an empty Region leaves the Org empty too
            continue;
        }
        // A bare 0x00 here would end both fields. So an empty Region before a non-empty Org points
        // at the shared 0x00 instead.
        if (r.Region.empty()) {
            out.U8(norrith::kReturnRedirect);
            out.U24(emptyText);
        } else {
            writeField(i, r.Region);
        }
        writeField(i, r.Org);
    }

    // Index entries follow the last record, in the order the records were given.
    const uint32_t firstIndex = out.Here();
    for (std::size_t i = 0; i < records.size(); ++i) {
        out.U32(records[i].StartIP);
        out.U24(recordOffsets[i]);
    }
    // A single record cannot name its entry twice (the header must differ),
    // so its last offset points one byte in: the count still comes out as 1.
    const uint32_t lastIndex = records.size() == 1
                                   ? firstIndex + 1
                                   : firstIndex + static_cast<uint32_t>(records.size() - 1) * norrith::kEntrySize;
    // Both header words are little-endian: the offset of the first index entry, then lastIndex,
    // which counts kEntrySize steps to the last entry except in the single-record case.
    for (int b = 0; b < 4; ++b) {
        out.Bytes[b] = static_cast<char>(firstIndex >> (8 * b));
        out.Bytes[4 + b] = static_cast<char>(lastIndex >> (8 * b));
    }
    return std::move(out.Bytes);
}

}  // namespace qqwry
