#include "GbkText.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

QString FromGbk(const char* text)
{
    if (text == nullptr)
        return QString();
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return QString::fromLatin1(text);
    return decoder.decode(QByteArrayView(text));
}

QByteArray ToGbk(const QString& text, bool* ok)
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid()) {
        if (ok != nullptr)
            *ok = false;
        return QByteArray();
    }
    QByteArray bytes = encoder.encode(text);
    // An unpaired surrogate has no character to encode; the encoder quietly
    // writes a substitute for it, so it is checked here.
    if (ok != nullptr)
        *ok = !encoder.hasError() && text.isValidUtf16();
    return bytes;
}

QByteArray ToLocal8BitPath(const QString& path)
{
    return QFile::encodeName(path);
}
