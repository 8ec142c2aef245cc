#include "TextRenderer.h"

#include <cstring>
#include <string_view>

#include "AddressText.h"

namespace cli {
namespace {

// Past this many distinct texts the cache starts over, so that a database
// of unique texts cannot grow it without bound.
constexpr std::size_t kCacheLimit = 1 << 20;

bool HasLineBreaker(std::string_view text) {
    return text.find_first_of("\t\r\n") != std::string_view::npos;
}

std::string SpacesForLineBreakers(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

const TextRenderer::Rendered& TextRenderer::Render(const char* text) {
    if (auto it = FCache.find(text); it != FCache.end()) return it->second;
    if (FCache.size() >= kCacheLimit) FCache.clear();

    const std::string_view bytes(text, std::strlen(text));
    Rendered r;
    if (FEncoding == Encoding::Gbk) {
        r.Exact = std::string(bytes);
        r.Display = SpacesForLineBreakers(r.Exact);
    } else if (auto utf8 = FGbk.ToUtf8(bytes)) {
        r.Exact = std::move(*utf8);
        r.Display = SpacesForLineBreakers(r.Exact);
    } else {
        r.Display = SpacesForLineBreakers(FGbk.ToUtf8Replacing(bytes));
        r.Problem = "text is not valid GBK (--encoding gbk writes its bytes as they are)";
    }
    if (r.Problem.empty() && HasLineBreaker(bytes))
        r.Problem = "text holds a TAB, CR or LF, which a line of the dump cannot carry";
    return FCache.emplace(text, std::move(r)).first->second;
}

const std::string& TextRenderer::Display(const char* text) { return Render(text).Display; }

const std::string* TextRenderer::Exact(const char* text, std::string& problem) {
    const Rendered& r = Render(text);
    if (!r.Problem.empty()) {
        problem = r.Problem;
        return nullptr;
    }
    return &r.Exact;
}

void AppendShownRecord(std::string& out, const TIPInfoRec& record, TextRenderer& texts) {
    AppendRange(out, record.StartIP, record.EndIP);
    out.push_back('\t');
    out += texts.Display(record.Region);
    out.push_back('\t');
    out += texts.Display(record.Org);
}

}  // namespace cli
