#include "TextRenderer.h"

#include <cstring>
#include <string_view>

#include "AddressText.h"

namespace cli {
namespace {

// Texts longer than this are converted each time they are shown. The bytes
// remembered in one generation stay below kGenerationBytes, counting about
// kEntryOverhead bytes of bookkeeping for each text.
constexpr std::size_t kLongText = 1 << 16;
constexpr std::size_t kGenerationBytes = std::size_t{32} << 20;
constexpr std::size_t kEntryOverhead = 96;

bool HasLineBreaker(std::string_view text) {
    return text.find_first_of("\t\r\n") != std::string_view::npos;
}

std::string SpacesForLineBreakers(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

TextRenderer::Rendered TextRenderer::Convert(const char* text, std::size_t length) {
    const std::string_view bytes(text, length);
    Rendered r;
    if (FEncoding == Encoding::Gbk) {
        r.Exact = std::string(bytes);
    } else if (auto utf8 = FGbk.ToUtf8(bytes)) {
        r.Exact = std::move(*utf8);
    } else {
        r.Exact = SpacesForLineBreakers(FGbk.ToUtf8Replacing(bytes));
        r.Problem = "text is not valid GBK (--encoding gbk writes its bytes as they are)";
        r.IsGbk = false;
        return r;
    }
    if (HasLineBreaker(bytes)) {
        r.Display = SpacesForLineBreakers(r.Exact);
        r.DisplayIsExact = false;
        r.Problem = "text holds a TAB, CR or LF, which a line of the dump cannot carry";
    }
    return r;
}

const TextRenderer::Rendered& TextRenderer::Render(const char* text) {
    if (auto it = FCache.find(text); it != FCache.end()) return it->second;
    if (auto it = FOlder.find(text); it != FOlder.end()) {
        // Moved whole into the newer generation: its strings stay where they are.
        auto node = FOlder.extract(it);
        FCacheBytes += node.mapped().Exact.size() + node.mapped().Display.size() + kEntryOverhead;
        return FCache.insert(std::move(node)).position->second;
    }

    const std::size_t length = std::strlen(text);
    if (length > kLongText) {
        FLastLong ^= 1;
        return FLong[FLastLong] = Convert(text, length);
    }
    Rendered r = Convert(text, length);
    const std::size_t bytes = r.Exact.size() + r.Display.size() + kEntryOverhead;
    if (FCacheBytes + bytes > kGenerationBytes) {
        FOlder = std::move(FCache);
        FCache = Cache();
        FCacheBytes = 0;
    }
    FCacheBytes += bytes;
    return FCache.emplace(text, std::move(r)).first->second;
}

const std::string& TextRenderer::Display(const char* text) { return Render(text).DisplayText(); }

const std::string* TextRenderer::Exact(const char* text, std::string& problem) {
    const Rendered& r = Render(text);
    if (r.Problem != nullptr) {
        problem = r.Problem;
        return nullptr;
    }
    return &r.Exact;
}

const std::string* TextRenderer::Converted(const char* text, std::string& problem) {
    const Rendered& r = Render(text);
    if (!r.IsGbk) {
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
