/*
 * Checks and shows database texts. The problem checks decide whether a text can be written
 * exactly, and AppendShownRecord builds the one-line form of a record.
 */
#include "TextRenderer.h"

#include <cstring>

#include "AddressText.h"
#include "GbkText.h"

namespace cli {

// A UTF-8 result holding U+FFFD, the bytes EF BF BD, is taken as having come from bytes that were
// not GBK.
bool WasGbk(const char* utf8) { return std::strstr(utf8, "\xEF\xBF\xBD") == nullptr; }

const char* TextRenderer::ConvertedProblem(const char* text) const {
    if (FEncoding == Encoding::Utf8 && !WasGbk(text))
        return "text is not valid GBK (--encoding gbk writes its bytes as they are)";
    return nullptr;
}

const char* TextRenderer::ExactProblem(const char* text) const {
    if (const char* problem = ConvertedProblem(text)) return problem;
    // strcspn stops at the first TAB, CR or LF, or otherwise at the terminator.
    if (text[std::strcspn(text, "\t\r\n")] != '\0')
        return "text holds a TAB, CR or LF, which a line of the dump cannot carry";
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
        for (std::size_t i = from; i < out.size(); ++i)
            if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
}

}  // namespace cli
