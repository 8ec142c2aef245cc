#pragma once
// The one number syntax of the address control: octet fields and every part
// of a dotted address are read by it. The rule itself is address_text's
// ReadTypedInteger, which the window and the norrith tool read addresses
// with too; this reads a QString by it.

#include <QString>
#include <QtGlobal>

// Reads `text` as a signed 32-bit integer: leading spaces, then decimal with
// an optional sign, or hexadecimal after "$", "x" or "0x" (TypedNumber.h).
// A character outside ASCII fails it.
bool TryReadInteger(const QString& text, qint32& value);
