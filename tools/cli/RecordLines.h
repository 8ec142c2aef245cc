// Reading the lines that norrith make takes, in the format norrith dump
// writes: start<TAB>end<TAB>Region<TAB>Org, one record a line.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Encoding.h"
#include "GbkText.h"
#include "QQWryWriter.h"

namespace cli {

// A line that breaks a rule; Line counts from 1.
class LineError : public std::runtime_error {
public:
    LineError(std::size_t line, const std::string& what) : std::runtime_error(what), Line(line) {}
    std::size_t Line;
};

struct RecordLines {
    std::vector<qqwry::WriterRecord> Records;  // texts in GBK
    std::vector<std::size_t> LineOf;           // the line of each record
};

// Every rule a database asks of its records is checked here, line by line,
// so that the writer meets only records it can write: addresses in the
// dump's form, each range's end not before its start, ranges ascending and
// not overlapping, texts free of TAB, CR and 0x00, encodable in GBK, and not
// beginning with a byte the format reads as a field kind.
RecordLines ReadRecordLines(std::string_view input, Encoding encoding, GbkText& gbk);

// True for well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace cli
