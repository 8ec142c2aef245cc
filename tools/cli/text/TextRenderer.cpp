/*
 * Checks whether a library text can go out in the chosen encoding and on one line, and appends
 * record texts for lookup, search and diff.
 */
#include "TextRenderer.h"

#include <cstring>

#include "AddressText.h"
#include "GbkText.h"

namespace cli {

namespace {

constexpr const char* kNotGbk = "text is not valid GBK (--encoding gbk writes its bytes as they are)";
constexpr const char* kLineBreaker = "text holds a TAB, CR or LF, which a line of the dump cannot carry";

// strcspn stops at the first TAB, CR or LF, or else at the ending 0x00; only a stop at one of the
// three leaves a nonzero byte there.
bool HasLineBreaker(const char* text) { return text[std::strcspn(text, "\t\r\n")] != '\0'; }

}  // namespace

bool WasGbk(const char* utf8) { return std::strstr(utf8, "\xEF\xBF\xBD") == nullptr; }

const char* TextRenderer::ConvertedProblem(const char* text) const {
    // GBK output writes the bytes as they are, so only UTF-8 output can meet a text that was not
    // GBK.
    return FEncoding == Encoding::Utf8 && !WasGbk(text) ? kNotGbk : nullptr;
}

const char* TextRenderer::ExactProblem(const char* text) const {
    if (const char* problem = ConvertedProblem(text)) return problem;
    return HasLineBreaker(text) ? kLineBreaker : nullptr;
}

const char* TextRenderer::AppendExactFromGbk(std::string& out, const char* gbk) const {
    if (FEncoding == Encoding::Gbk) {
        if (HasLineBreaker(gbk)) return kLineBreaker;
        out += gbk;
        return nullptr;
    }
    // The strict decode rejects the whole text on one bad byte, where AppendGbkAsUtf8 would write
    // U+FFFD in its place.
    const auto utf8 = GbkText::ToUtf8(gbk);
    if (!utf8) return kNotGbk;
    // TAB, CR and LF are the same bytes in both: no GBK character holds them.
    if (HasLineBreaker(gbk)) return kLineBreaker;
    out += *utf8;
    return nullptr;
}

void AppendShownRecord(std::string& out, const norrith_record& record, Encoding encoding) {
    AppendRange(out, record.first, record.last);
    for (const char* text : {record.region, record.org}) {
        out.push_back('\t');
        const std::size_t from = out.size();
        if (encoding == Encoding::Utf8)
            AppendGbkAsUtf8(out, text);
        else
            out += text;
        // Scans only the bytes just appended, starting at `from`, and leaves the range before them
        // untouched.
        for (std::size_t i = from; i < out.size(); ++i)
            if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
}

}  // namespace cli
