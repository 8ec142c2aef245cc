#pragma once
// The one number syntax of the address control: octet fields and every part
// of a dotted address are read by it.

#include <QString>
#include <QtGlobal>

// Reads `text` as a signed 32-bit integer.
//
// Leading spaces (U+0020 only) are skipped; then the rest must be exactly one of
//   decimal:      an optional "+" or "-", then one or more digits 0-9
//                 (leading zeros do not mean octal);
//   hexadecimal:  "$", "x", "X", "0x" or "0X", then one or more hex digits,
//                 with no sign before the prefix.
// Anything after the digits, a trailing space included, fails. A decimal value
// outside the signed 32-bit range fails; a hexadecimal one that needs more
// than 32 bits fails, and one of 0x80000000 or more comes out negative.
bool TryReadInteger(const QString& text, qint32& value);
