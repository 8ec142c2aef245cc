// What the search bar hands to the library: the trimmed text and the mode
// byte.
#pragma once

#include <cstdint>

#include <QString>

// `text` without its leading and trailing characters of code 32 or below
// (blanks and control characters), by the rule the norrith tool trims its
// addresses and search texts with. Other white space, such as U+3000, stays.
QString TrimLowChars(const QString& text);

// The SearchRecord mode byte for the combo item `comboIndex` (1 "区域",
// 2 "单位", anything else both texts) and the two check boxes.
uint8_t SearchModeFor(int comboIndex, bool exact, bool ignoreCase);
