/*
 * Parses dump-format text into writer records and stops at the first line that breaks a rule, with
 * a LineError naming that line. ReadRecordLines splits the input on LF and TAB, reads both
 * addresses and checks each range's order against the previous record. It passes Region and Org
 * through one TextReader, which validates each distinct text, converts it to GBK and caches it, so
 * a repeated text costs one map lookup.
 */
#include "RecordLines.h"

#include <array>
#include <unordered_map>

#include "AddressText.h"

namespace cli {
namespace {

// A field as a message shows it: cut short, control bytes written as \xNN
// so that the message stays one readable line.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string q = "'";
    for (char c : text.substr(0, kShown)) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass through, so GBK or UTF-8 text stays readable; a TAB becomes
        // \x09.
        if (b >= 0x20 && b != 0x7F) {
            q.push_back(c);
            continue;
        }
        constexpr char kHex[] = "0123456789ABCDEF";
        q += "\\x";
        q.push_back(kHex[b >> 4]);
        q.push_back(kHex[b & 0xF]);
    }
    if (text.size() > kShown) q += "...";
    return q + "'";
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    // The text after the last TAB is always a field, so a line with n TABs gives n+1 fields, and
    // an empty line gives one field.
    fields.push_back(line);
    return fields;
}

uint32_t ReadAddress(std::size_t lineNo, const char* which, std::string_view field) {
    const auto address = ParseDumpAddress(field);
    if (!address)
        throw LineError(lineNo, std::string("bad ") + which + " address " + Quoted(field) +
                                    " (four decimal numbers 0..255 without leading zeros, joined by dots)");
    return *address;
}

[[noreturn]] void TextFault(std::size_t lineNo, const char* which, std::string_view field, const std::string& why) {
    throw LineError(lineNo, std::string(which) + " text " + Quoted(field) + " " + why);
}

// One location text in GBK. Distinct texts are few next to records, so each
// is checked and converted once.
class TextReader {
public:
    TextReader(Encoding encoding, GbkText& gbk) : FEncoding(encoding), FGbk(gbk) {}

    // The cache is searched before any check, and a failing field throws before it is stored. So
    // only accepted texts are remembered, and each one is checked once.
    const std::string& Read(std::size_t lineNo, const char* which, std::string_view field) {
        // Assigning into one member string reuses its capacity from call to call.
        FKey.assign(field);
        if (auto it = FDone.find(FKey); it != FDone.end()) return it->second;
        if (field.find('\0') != std::string_view::npos) TextFault(lineNo, which, field, "contains a 0x00 byte");
        if (field.find('\r') != std::string_view::npos)
            TextFault(lineNo, which, field, "contains a CR (a line ending of CR LF?)");
        std::string bytes;
        if (FEncoding == Encoding::Gbk) {
            if (!FGbk.IsValidGbk(field)) TextFault(lineNo, which, field, "is not valid GBK");
            // GBK input, once validated, is kept byte for byte.
            bytes = FKey;
        } else {
            if (!IsValidUtf8(field)) TextFault(lineNo, which, field, "is not valid UTF-8");
            auto converted = FGbk.ToGbk(field);
            if (!converted) TextFault(lineNo, which, field, "holds a character GBK cannot encode");
            bytes = std::move(*converted);
        }
        // The library's own check runs last, on the GBK bytes the file would hold.
        if (auto problem = qqwry::TextProblem(bytes); !problem.empty()) TextFault(lineNo, which, field, "cannot be stored: " + problem);
        return FDone.emplace(FKey, std::move(bytes)).first->second;
    }

private:
    Encoding FEncoding;
    GbkText& FGbk;
    std::string FKey;
    std::unordered_map<std::string, std::string> FDone;
};

}  // namespace

// Decodes each sequence and rejects the lead bytes C0, C1 and F5-FF, missing or wrong continuation
// bytes, overlong forms, surrogates and values above U+10FFFF. E4 B8 AD gives 4, then 0x138, then
// 0x4E2D, which is at least 0x800, so it passes; E0 80 80 gives 0, below 0x800, and fails.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t more;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, cp = b & 0x07u;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, which must lie inside the text.
        if (i + more >= text.size()) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // The smallest value each length may encode, indexed by its count of continuation bytes.
        constexpr std::array<uint32_t, 4> kLowest{0, 0x80, 0x800, 0x10000};
        if (cp < kLowest[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

RecordLines ReadRecordLines(std::string_view input, Encoding encoding, GbkText& gbk) {
    RecordLines result;
    TextReader texts(encoding, gbk);
    std::size_t lineNo = 0;
    while (!input.empty()) {
        ++lineNo;
        const std::size_t lf = input.find('\n');
        const std::string_view line = input.substr(0, lf);
        // A final line without an LF takes the rest of the input. A trailing LF ends the loop,
        // with no empty line after it.
        input.remove_prefix(lf == std::string_view::npos ? input.size() : lf + 1);

        const auto fields = SplitTabs(line);
        if (fields.size() < 4)
            throw LineError(lineNo, "expected 4 fields separated by TABs (start, end, Region, Org), found " +
                                        std::to_string(fields.size()));
        if (fields.size() > 4)
            throw LineError(lineNo, "a text contains a TAB (found " + std::to_string(fields.size()) +
                                        " fields, expected 4)");

        qqwry::WriterRecord r;
        r.StartIP = ReadAddress(lineNo, "start", fields[0]);
        r.EndIP = ReadAddress(lineNo, "end", fields[1]);
        if (r.EndIP < r.StartIP)
            throw LineError(lineNo, "the range ends (" + std::string(fields[1]) + ") before it starts (" +
                                        std::string(fields[0]) + ")");
        if (!result.Records.empty()) {
            const qqwry::WriterRecord& previous = result.Records.back();
            const std::string before = " the range of line " + std::to_string(result.LineOf.back()) + " (" +
                                       FormatAddress(previous.StartIP) + " - " + FormatAddress(previous.EndIP) +
                                       ")";
            if (r.StartIP < previous.StartIP) throw LineError(lineNo, "out of order: the range starts before" + before);
            if (r.StartIP <= previous.EndIP) throw LineError(lineNo, "the range overlaps" + before);
        }
        r.Region = texts.Read(lineNo, "Region", fields[2]);
        r.Org = texts.Read(lineNo, "Org", fields[3]);
        result.Records.push_back(std::move(r));
        result.LineOf.push_back(lineNo);
    }
    return result;
}

}  // namespace cli
