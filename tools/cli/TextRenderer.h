// Turns the database's GBK texts into output texts, remembering each result
// by the text's address: the library hands texts out in place, so one
// address is one text for as long as the database stays loaded, and a
// database has far fewer distinct texts than records. What is remembered is
// bounded in bytes, and a long text is converted each time it is asked for,
// so that records pointing into one long text cannot fill the memory.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "Encoding.h"
#include "GbkText.h"
#include "norrith.h"

namespace cli {

// A returned text stays valid until two more texts have been asked for: a
// caller may hold a record's Region and Org at once.
class TextRenderer {
public:
    TextRenderer(Encoding encoding, GbkText& gbk) : FEncoding(encoding), FGbk(gbk) {}

    // For reading: a byte that is not GBK shows as U+FFFD, and TAB, CR and
    // LF as a space, so every record stays on one line of its columns.
    const std::string& Display(const char* text);

    // For dump: the text exactly, or null with `problem` set when it cannot be
    // written as one field of a line (not GBK, or holding TAB, CR or LF).
    const std::string* Exact(const char* text, std::string& problem);

    // For export: the text in the output encoding, or null with `problem`
    // set when it is not GBK. TAB, CR and LF stay as they are.
    const std::string* Converted(const char* text, std::string& problem);

private:
    struct Rendered {
        std::string Exact;            // for a text with a Problem, its display form
        std::string Display;          // empty when the display form is Exact
        const char* Problem = nullptr;  // why Exact cannot be had, null when it can
        bool DisplayIsExact = true;
        bool IsGbk = true;
        const std::string& DisplayText() const { return DisplayIsExact ? Exact : Display; }
    };
    using Cache = std::unordered_map<const char*, Rendered>;
    const Rendered& Render(const char* text);
    Rendered Convert(const char* text, std::size_t length);

    Encoding FEncoding;
    GbkText& FGbk;
    // Two generations: when the newer one is full the older one goes, so
    // what the last calls returned is still in one of them.
    Cache FCache;
    Cache FOlder;
    std::size_t FCacheBytes = 0;
    // Long texts, never remembered: the last two take turns here.
    Rendered FLong[2];
    int FLastLong = 0;
};

// Appends range<TAB>Region<TAB>Org of a record as lookup and search show it.
void AppendShownRecord(std::string& out, const TIPInfoRec& record, TextRenderer& texts);

}  // namespace cli
