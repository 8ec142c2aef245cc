#include "SearchInput.h"

#include "norrith.h"

QString TrimLowChars(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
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
