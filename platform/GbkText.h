#pragma once

#include <QByteArray>
#include <QString>

// Conversions between the GBK (code page 936) byte strings of the database
// and library, and Qt's UTF-16 text, by the library's own GBK table.

// Decodes a NUL-terminated GBK string. A null pointer gives the empty text.
// Bytes that are not valid GBK become U+FFFD replacement characters; the
// conversion never fails.
QString FromGbk(const char* text);

// Encodes text as GBK. When some character has no GBK form, *ok is set to
// false and the result is empty: a substitute in its place would make a
// search find the wrong records. *ok is true otherwise. ok may be null.
QByteArray ToGbk(const QString& text, bool* ok);

// A file path as the 8-bit bytes the C library and the operating system take
// (the locale's file name encoding, QFile::encodeName).
QByteArray ToLocal8BitPath(const QString& path);
