#include "GbkText.h"

#include <string>

#include <QFile>

#include "texts/GbkCodec.h"

// Both ways go through the library's own GBK table, on every system: the
// window then shows each text exactly as the library's UTF-8 handles, the
// norrith tool and the Python module give it, and a Qt built without ICU
// (Qt for Windows here knows no GBK) shows the same as one with it.

QString FromGbk(const char* text)
{
    QString decoded;
    if (text == nullptr)
        return decoded;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        size_t length = 1;
        // Every character of the table lies below U+10000: one UTF-16 unit.
        decoded.append(QChar(char16_t(norrith::DecodeGbkChar(p, length))));
        p += length;
    }
    return decoded;
}

QByteArray ToGbk(const QString& text, bool* ok)
{
    std::string gbk;
    // An unpaired surrogate has no character to encode, and a NUL would end
    // the text the library is given: neither can be searched for.
    const bool encoded = text.isValidUtf16() && !text.contains(QChar(0)) &&
                         norrith::EncodeGbk(text.toUtf8().constData(), gbk);
    if (ok != nullptr)
        *ok = encoded;
    return encoded ? QByteArray(gbk.data(), qsizetype(gbk.size())) : QByteArray();
}

QByteArray ToLocal8BitPath(const QString& path)
{
    return QFile::encodeName(path);
}
