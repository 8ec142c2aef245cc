#include "IntegerText.h"

#include <limits>

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

bool IsDecimalDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool ReadHex(const QString& text, qsizetype pos, qint32& value)
{
    if (pos >= text.size()) return false;
    quint64 result = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigit(text[pos]);
        if (digit < 0) return false;
        result = result * 16 + static_cast<quint64>(digit);
        if (result > 0xFFFFFFFFull) return false;
    }
    value = static_cast<qint32>(static_cast<quint32>(result));
    return true;
}

bool ReadDecimal(const QString& text, qsizetype pos, qint32& value)
{
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos >= text.size()) return false;
    // The magnitude may reach 2^31 for a negative value.
    const qint64 limit = negative ? qint64{1} << 31 : std::numeric_limits<qint32>::max();
    qint64 result = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsDecimalDigit(text[pos])) return false;
        result = result * 10 + (text[pos].unicode() - u'0');
        if (result > limit) return false;
    }
    value = static_cast<qint32>(negative ? -result : result);
    return true;
}

}  // namespace

bool TryReadInteger(const QString& text, qint32& value)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u' ') ++pos;
    if (pos >= text.size()) return false;

    const QChar first = text[pos];
    if (first == u'$' || first == u'x' || first == u'X') return ReadHex(text, pos + 1, value);
    if (first == u'0' && pos + 1 < text.size() && (text[pos + 1] == u'x' || text[pos + 1] == u'X'))
        return ReadHex(text, pos + 2, value);
    return ReadDecimal(text, pos, value);
}
