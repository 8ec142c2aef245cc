// Turns the database's GBK texts into output texts, remembering each result
// by the text's address: the library hands texts out in place, so one
// address is one text for as long as the database stays loaded, and a
// database has far fewer distinct texts than records.
#pragma once

#include <string>
#include <unordered_map>

#include "Encoding.h"
#include "GbkText.h"
#include "norrith.h"

namespace cli {

class TextRenderer {
public:
    TextRenderer(Encoding encoding, GbkText& gbk) : FEncoding(encoding), FGbk(gbk) {}

    // For reading: a byte that is not GBK shows as U+FFFD, and TAB, CR and
    // LF as a space, so every record stays on one line of its columns.
    const std::string& Display(const char* text);

    // For dump: the text exactly, or null with `problem` set when it cannot be
    // written as one field of a line (not GBK, or holding TAB, CR or LF).
    const std::string* Exact(const char* text, std::string& problem);

private:
    struct Rendered {
        std::string Display;
        std::string Exact;
        std::string Problem;  // why Exact cannot be had, empty when it can
    };
    const Rendered& Render(const char* text);

    Encoding FEncoding;
    GbkText& FGbk;
    std::unordered_map<const char*, Rendered> FCache;
};

// Appends range<TAB>Region<TAB>Org of a record as lookup and search show it.
void AppendShownRecord(std::string& out, const TIPInfoRec& record, TextRenderer& texts);

}  // namespace cli
