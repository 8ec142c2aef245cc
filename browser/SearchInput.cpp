/*
 * Turns the search bar's raw input into the trimmed text and the mode flags that the search takes.
 */
#include "SearchInput.h"

#include "TypedText.h"
#include "norrith.h"

QString TrimLowChars(const QString& text)
{
    const std::u16string_view whole(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    const std::u16string_view kept = address_text::TrimTyped(whole);
    // `kept` views the same buffer as `whole`, so its pointer offset is the index of the first
    // kept character.
    return text.mid(kept.data() - whole.data(), static_cast<qsizetype>(kept.size()));
}

uint8_t SearchModeFor(int comboIndex, bool exact, bool ignoreCase)
{
    uint8_t mode = 0;
    switch (comboIndex) {
    case 1:
        mode = smRegion;
        break;
    case 2:
        mode = smOrg;
        break;
    // Any other index, 0 and 3 included, searches both texts.
    default:
        mode = smRegion | smOrg;
        break;
    }
    if (exact)
        mode |= smExact;
    if (ignoreCase)
        mode |= smIgnoreCase;
    return mode;
}
