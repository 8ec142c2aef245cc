#include "IntegerText.h"

#include "TypedNumber.h"

bool TryReadInteger(const QString& text, qint32& value)
{
    // No byte of UTF-8 beyond ASCII is a space, a sign, a prefix or a digit,
    // so a character outside ASCII fails here as it would in the text.
    const QByteArray utf8 = text.toUtf8();
    int32_t read = 0;
    const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (!address_text::ReadTypedInteger(bytes, read))
        return false;
    value = read;
    return true;
}
