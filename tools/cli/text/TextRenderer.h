// The library's texts on their way out. Dump and export write every record
// and take the texts from a handle in the output encoding, checking that
// each fits where it goes: a UTF-8 handle reads each byte that begins no
// GBK character as U+FFFD, a character GBK lacks, so a UTF-8 text holding
// U+FFFD was not GBK in the file. Lookup, search and diff show fewer texts
// and read GBK handles, which open in a fraction of the time a UTF-8 one
// takes, converting what they show as a UTF-8 handle would.
#pragma once

#include <string>

#include "Encoding.h"
#include "norrith.h"

namespace cli {

class TextRenderer {
public:
    explicit TextRenderer(Encoding encoding) : FEncoding(encoding) {}

    // For dump: why the text cannot be written as one field of a line (not
    // GBK, or holding TAB, CR or LF), or null when it can.
    const char* ExactProblem(const char* text) const;

    // For export: why the text cannot be written in the output encoding
    // (not GBK), or null when it can. TAB, CR and LF stay as they are.
    const char* ConvertedProblem(const char* text) const;

    // For diff: appends a GBK handle's text in the output encoding, where
    // ExactProblem() would allow it; else returns why not.
    const char* AppendExactFromGbk(std::string& out, const char* gbk) const;

private:
    Encoding FEncoding;
};

// True when a text of a UTF-8 handle was GBK in the file.
bool WasGbk(const char* utf8);

// Appends range<TAB>Region<TAB>Org of a record of a GBK handle as lookup and
// search show it, texts in `encoding`. TAB, CR and LF in a text become a
// space, so every record stays on one line of its columns.
void AppendShownRecord(std::string& out, const norrith_record& record, Encoding encoding);

}  // namespace cli
