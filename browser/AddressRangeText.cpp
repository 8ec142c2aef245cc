/*
 * Hands address_text's formatted std::string results to the window as QStrings, reading their
 * bytes as Latin-1, which leaves ASCII text unchanged.
 */
#include "AddressRangeText.h"

#include "DottedAddress.h"

namespace {

QString FromAscii(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString IPToStr(uint32_t address)
{
    return FromAscii(address_text::FormatAddress(address));
}

QString AddressRangeText(uint32_t startIp, uint32_t endIp)
{
    return FromAscii(address_text::FormatRange(startIp, endIp));
}
