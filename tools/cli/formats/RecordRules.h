// The rules a database asks of its records, checked record by record as a
// reader of make's input meets them, so that the writer meets only records
// it can write: each range's end not before its start, ranges ascending and
// not overlapping, texts encodable in GBK, free of 0x00, not beginning with
// a byte the format reads as a field kind, and short enough to be stored.
// Every reader (dump's lines, CSV ranges, CIDR blocks) goes through one
// RecordCollector, so that they refuse alike and say so alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Encoding.h"
#include "GbkText.h"
#include "LineError.h"
#include "QQWryWriter.h"

namespace cli {

struct RecordLines {
    std::vector<qqwry::WriterRecord> Records;  // texts in GBK
    std::vector<std::size_t> LineOf;           // the line each record began on
};

// The longest text a database can hold: a text lies, with the record that
// holds it, within the 16 MiB that the format's 3-byte offsets reach.
constexpr std::size_t kMaxTextBytes = (std::size_t{1} << 24) - 16;

// A field as a message shows it: cut short, control bytes written as \xNN
// so that the message stays one readable line.
std::string Quoted(std::string_view text);

class RecordCollector {
public:
    // `lineTexts`: the texts come from lines that cannot carry a CR, which
    // then most likely is half of a CR LF ending.
    RecordCollector(Encoding encoding, GbkText& gbk, bool lineTexts);

    // Adds the record that begins on `line`; `region` and `org` are in the
    // input encoding and named `regionName` and `orgName` in messages.
    void Add(std::size_t line, uint32_t start, uint32_t end, std::string_view region, std::string_view org,
             const char* regionName = "Region", const char* orgName = "Org");

    RecordLines Take() { return std::move(FResult); }

private:
    // A text in GBK. Distinct texts are few next to records, so each is
    // checked and converted once.
    const std::string& Text(std::size_t line, const char* which, std::string_view field);

    Encoding FEncoding;
    GbkText& FGbk;
    bool FLineTexts;
    std::string FKey;
    std::unordered_map<std::string, std::string> FDone;
    RecordLines FResult;
};

}  // namespace cli
