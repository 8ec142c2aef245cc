/*
 * Checks each record as a reader adds it and stores its texts in GBK, so the writer gets only
 * records it can store. Add compares the new range with the one before it and passes both texts
 * through Text. Text checks a text and converts it once, then keeps the result under the input
 * bytes, so a repeated text skips every check. Each refusal is a LineError that names the line and
 * shows the field through Quoted.
 */
#include "RecordRules.h"

#include <cstdio>

#include "AddressText.h"
#include "texts/GbkCodec.h"

namespace cli {
namespace {

// The message reads as: Region text 'xyz' is not valid GBK.
[[noreturn]] void TextFault(std::size_t line, const char* which, std::string_view field, const std::string& why) {
    throw LineError(line, std::string(which) + " text " + Quoted(field) + " " + why);
}

// The code point of the UTF-8 character at `at`, which must be valid, and
// its length.
uint32_t CodePointAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto b = static_cast<unsigned char>(text[at]);
    // The length comes from the lead byte alone: below 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to
    // 0xEF three, otherwise four. This holds only because the text is valid, so `at` never lands
    // on a continuation byte.
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For example, C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    uint32_t cp = length == 1 ? b : b & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
    return cp;
}

// "U+1F600" for the first character of valid UTF-8 `text` that GBK lacks.
std::string FirstCharacterGbkLacks(std::string_view text, GbkText& gbk) {
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        const uint32_t cp = CodePointAt(text, at, length);
        // Each character is converted alone, and the first one that ToGbk refuses is the one
        // named.
        if (gbk.ToGbk(text.substr(at, length))) continue;
        char name[16];
        // %04X pads to at least four hex digits, giving U+00E9 as well as U+1F600.
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
        return name;
    }
    // This is reached when every character converts on its own.
    return "a character";
}

}  // namespace

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string q = "'";
    // Only the first 40 bytes are shown, so a multi-byte character can be cut at the end.
    for (char c : text.substr(0, kShown)) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are kept, so GBK and UTF-8 text shows as it is. Bytes below 0x20
        // and DEL are escaped: a TAB becomes \x09.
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

RecordCollector::RecordCollector(Encoding encoding, GbkText& gbk, bool lineTexts)
    : FEncoding(encoding), FGbk(gbk), FLineTexts(lineTexts) {}

void RecordCollector::Add(std::size_t line, uint32_t start, uint32_t end, std::string_view region,
                          std::string_view org, const char* regionName, const char* orgName) {
    // Comparing with the previous record is enough, because every accepted record begins after the
    // one before it ends. With a previous range of 10–20, a start of 5 is out of order, and a
    // start of 10, 15 or 20 overlaps.
    if (!FResult.Records.empty()) {
        const qqwry::WriterRecord& previous = FResult.Records.back();
        const std::string before = " the range of line " + std::to_string(FResult.LineOf.back()) + " (" +
                                   FormatAddress(previous.StartIP) + " - " + FormatAddress(previous.EndIP) + ")";
        if (start < previous.StartIP) throw LineError(line, "out of order: the range starts before" + before);
        if (start <= previous.EndIP) throw LineError(line, "the range overlaps" + before);
    }
    qqwry::WriterRecord r;
    r.StartIP = start;
    r.EndIP = end;
    // Text returns a reference into FDone. Unordered_map elements stay where they are when others
    // are added, so the reference stays valid.
    r.Region = Text(line, regionName, region);
    r.Org = Text(line, orgName, org);
    FResult.Records.push_back(std::move(r));
    // LineOf runs parallel to Records, so later messages can name the line a record came from.
    FResult.LineOf.push_back(line);
}

// The cache lookup comes first. A text already stored passed every check for this collector, whose
// encoding and lineTexts never change.
const std::string& RecordCollector::Text(std::size_t line, const char* which, std::string_view field) {
    FKey.assign(field);
    if (auto it = FDone.find(FKey); it != FDone.end()) return it->second;
    if (field.find('\0') != std::string_view::npos) TextFault(line, which, field, "contains a 0x00 byte");
    if (FLineTexts && field.find('\r') != std::string_view::npos)
        TextFault(line, which, field, "contains a CR (a line ending of CR LF?)");
    std::string bytes;
    if (FEncoding == Encoding::Gbk) {
        if (!FGbk.IsValidGbk(field)) TextFault(line, which, field, "is not valid GBK");
        bytes = FKey;
    } else {
        // Validity is checked before conversion because FirstCharacterGbkLacks decodes the text on
        // the assumption that it is valid.
        if (!norrith::IsValidUtf8(field.data(), field.size())) TextFault(line, which, field, "is not valid UTF-8");
        auto converted = FGbk.ToGbk(field);
        if (!converted)
            TextFault(line, which, field, "holds " + FirstCharacterGbkLacks(field, FGbk) + ", which GBK cannot encode");
        bytes = std::move(*converted);
    }
    // The limit applies to the GBK bytes, after conversion, because that is what the database
    // stores.
    if (bytes.size() > kMaxTextBytes)
        TextFault(line, which, field,
                  "is " + std::to_string(bytes.size()) + " bytes in GBK, longer than the " +
                      std::to_string(kMaxTextBytes) + " a database can hold");
    if (auto problem = qqwry::TextProblem(bytes); !problem.empty())
        TextFault(line, which, field, "cannot be stored: " + problem);
    // The converted text is stored under the input text, and a reference to the stored copy is
    // returned.
    return FDone.emplace(FKey, std::move(bytes)).first->second;
}

}  // namespace cli
