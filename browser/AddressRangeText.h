// The window's address texts as QStrings. The rules are address_text's,
// which the norrith tool writes its ranges by too, so the grid, the
// clipboard and the tool show a record's range alike.
#pragma once

#include <cstdint>

#include <QString>

// A numeric address (first octet most significant) as dotted decimal text
// without leading zeros: 0x0A000001 gives "10.0.0.1".
QString IPToStr(uint32_t address);

// A record's address range as the grid and the clipboard show it: "a - b",
// one address when both ends are equal, nothing when both are 0.
QString AddressRangeText(uint32_t startIp, uint32_t endIp);
