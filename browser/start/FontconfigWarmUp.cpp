#include "FontconfigWarmUp.h"

#ifdef BREVAND_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

namespace {

// What Qt asks of fontconfig before the first text shows: the list of every
// font and the fonts for Chinese text. The answers are Qt's to ask for again;
// the configuration, the caches and their pages in memory are shared.
void ReadFontconfig()
{
    if (!FcInit())
        return;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_CHARSET,
                                            FC_LANG, FC_WEIGHT, FC_SLANT, nullptr);
    if (all != nullptr && objects != nullptr) {
        if (FcFontSet* fonts = FcFontList(nullptr, all, objects))
            FcFontSetDestroy(fonts);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (all != nullptr)
        FcPatternDestroy(all);

    if (FcPattern* chinese = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"))) {
        FcConfigSubstitute(nullptr, chinese, FcMatchPattern);
        FcDefaultSubstitute(chinese);
        FcResult result = FcResultNoMatch;
        if (FcFontSet* fonts = FcFontSort(nullptr, chinese, FcFalse, nullptr, &result))
            FcFontSetDestroy(fonts);
        FcPatternDestroy(chinese);
    }
}

} // namespace

FontconfigWarmUp::FontconfigWarmUp()
    : FThread(ReadFontconfig)
{
}

#else

FontconfigWarmUp::FontconfigWarmUp() = default;

#endif

FontconfigWarmUp::~FontconfigWarmUp()
{
    if (FThread.joinable())
        FThread.join();
}
