// The number syntax and the dotted-address parse, without any control.

#include <QTest>

#include <limits>

#include "IPEdit.h"
#include "IntegerText.h"
#include "QtTestRegistry.h"

class AddressTextTest : public QObject {
    Q_OBJECT

private slots:
    void ReadsIntegers_data();
    void ReadsIntegers();
    void RefusesNonIntegers_data();
    void RefusesNonIntegers();
    void ParsesDottedText_data();
    void ParsesDottedText();
    void RefusesDottedText_data();
    void RefusesDottedText();
};

// Rows TryReadInteger must accept: leading spaces, one sign on decimals, and the prefixes $, x, X
// and 0x for hex. Hex is read as 32 unsigned bits and kept as their signed value, so 0xFFFFFFFF
// gives -1 and $80000000 the smallest qint32.
void AddressTextTest::ReadsIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("value");
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros are decimal") << "010" << 10;
    QTest::newRow("leading spaces") << "   7" << 7;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("minus") << "-5" << -5;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("plus zero") << "+0" << 0;
    QTest::newRow("dollar") << "$ff" << 255;
    QTest::newRow("x") << "x10" << 16;
    QTest::newRow("X") << "X1F" << 31;
    QTest::newRow("0x") << "0x7f" << 127;
    QTest::newRow("0X mixed case") << "0XfF" << 255;
    QTest::newRow("hex leading zeros") << "0x000000001" << 1;
    QTest::newRow("space before prefix") << " $10" << 16;
    QTest::newRow("largest decimal") << "2147483647" << std::numeric_limits<qint32>::max();
    QTest::newRow("smallest decimal") << "-2147483648" << std::numeric_limits<qint32>::min();
    QTest::newRow("hex wraps negative") << "0xFFFFFFFF" << -1;
    QTest::newRow("hex sign bit") << "$80000000" << std::numeric_limits<qint32>::min();
}

void AddressTextTest::ReadsIntegers()
{
    QFETCH(QString, text);
    QFETCH(qint32, value);
    // Preset to a value no row expects, so a success that never wrote the result still fails the
    // compare.
    qint32 read = 12345;
    QVERIFY(TryReadInteger(text, read));
    QCOMPARE(read, value);
}

// Rows TryReadInteger must refuse: nothing after the spaces, a sign before a hex prefix, tabs,
// anything after the digits, non-ASCII digits, decimals outside the qint32 range and hex beyond 32
// bits.
void AddressTextTest::RefusesNonIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces only") << "   ";
    QTest::newRow("sign alone") << "+";
    QTest::newRow("minus alone") << "-";
    QTest::newRow("dollar alone") << "$";
    QTest::newRow("x alone") << "x";
    QTest::newRow("0x alone") << "0x";
    QTest::newRow("sign before dollar") << "-$5";
    QTest::newRow("sign before 0x") << "+0x5";
    QTest::newRow("two signs") << "--5";
    QTest::newRow("trailing space") << "5 ";
    QTest::newRow("leading tab") << "\t5";
    QTest::newRow("trailing letter") << "5x";
    QTest::newRow("bad hex digit") << "0x5g";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("decimal point") << "5.0";
    QTest::newRow("inner space") << "1 2";
    QTest::newRow("full-width digit") << QString::fromUtf8("\xef\xbc\x95");
    // One past the largest qint32; decimal overflow is refused rather than wrapped, unlike the hex
    // rows above.
    QTest::newRow("decimal overflow") << "2147483648";
    QTest::newRow("negative overflow") << "-2147483649";
    QTest::newRow("huge decimal") << "99999999999999999999";
    QTest::newRow("hex over 32 bits") << "0x100000000";
}

void AddressTextTest::RefusesNonIntegers()
{
    QFETCH(QString, text);
    qint32 read = 0;
    QVERIFY(!TryReadInteger(text, read));
}

// ParseIPString reads four dot-separated parts, each in the integer syntax above. Whatever follows
// the fourth part is ignored as long as it starts with a dot, so "1.2.3.4.5" still yields 1,2,3,4.
void AddressTextTest::ParsesDottedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("octets");
    QTest::newRow("plain") << "1.2.3.4" << "1,2,3,4";
    QTest::newRow("all zero") << "0.0.0.0" << "0,0,0,0";
    QTest::newRow("all ones") << "255.255.255.255" << "255,255,255,255";
    QTest::newRow("fifth part dropped") << "1.2.3.4.5" << "1,2,3,4";
    QTest::newRow("trailing dot") << "1.2.3.4." << "1,2,3,4";
    QTest::newRow("trailing dots") << "1.2.3.4..." << "1,2,3,4";
    QTest::newRow("spaces before parts") << "1. 2. 3. 4" << "1,2,3,4";
    QTest::newRow("spaces before the first part") << "  1.2.3.4" << "1,2,3,4";
    QTest::newRow("plus sign") << "+1.2.3.4" << "1,2,3,4";
    QTest::newRow("leading zeros") << "01.002.003.004" << "1,2,3,4";
    QTest::newRow("minus zero") << "-0.0.0.0" << "0,0,0,0";
    QTest::newRow("0x prefix") << "0x7f.0.0.1" << "127,0,0,1";
    QTest::newRow("x prefix") << "x7F.0.0.1" << "127,0,0,1";
    QTest::newRow("dollar prefix") << "$7F.0.0.1" << "127,0,0,1";
    QTest::newRow("hex last part") << "1.2.3.0XFF" << "1,2,3,255";
}

void AddressTextTest::ParsesDottedText()
{
    QFETCH(QString, text);
    QFETCH(QString, octets);
    // Preset to 9 so an octet the parse failed to write shows up in the compare.
    quint8 parsed[4] = {9, 9, 9, 9};
    QVERIFY(ParseIPString(text, parsed));
    const QString got = QStringLiteral("%1,%2,%3,%4").arg(parsed[0]).arg(parsed[1]).arg(parsed[2]).arg(parsed[3]);
    QCOMPARE(got, octets);
}

// Texts ParseIPString must refuse: fewer than four parts, an empty part, a value outside 0 to 255,
// a part with no digits, or text after the fourth part that does not start with a dot.
void AddressTextTest::RefusesDottedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("three parts") << "1.2.3";
    QTest::newRow("three parts and a dot") << "1.2.3.";
    QTest::newRow("empty inner part") << "1..2.3";
    QTest::newRow("empty first part") << ".1.2.3";
    QTest::newRow("octet above 255") << "1.2.3.256";
    QTest::newRow("negative octet") << "1.2.3.-1";
    // Unlike "1.2.3.4.5", the rest here does not begin with a dot, so the whole text is refused.
    QTest::newRow("rest without dot") << "1.2.3.4x";
    QTest::newRow("trailing space") << "1.2.3.4 ";
    QTest::newRow("space before a dot") << "1 .2.3.4";
    QTest::newRow("letters") << "a.b.c.d";
    QTest::newRow("minus before dollar") << "-$7F.0.0.1";
    QTest::newRow("tab before a part") << "\t1.2.3.4";
    QTest::newRow("prefix without digits") << "1.2.3.0x";
    QTest::newRow("hex above 255") << "0x100.2.3.4";
    // This value would wrap to 1 in 32 bits; the part must be refused, not read as a valid octet.
    QTest::newRow("overflowing octet") << "4294967297.2.3.4";
    QTest::newRow("comma separated") << "1,2,3,4";
    QTest::newRow("spaces only") << "   ";
}

void AddressTextTest::RefusesDottedText()
{
    QFETCH(QString, text);
    // Distinct preset values, so the octets can be checked for being left untouched.
    quint8 parsed[4] = {9, 8, 7, 6};
    QVERIFY(!ParseIPString(text, parsed));
    // A refused text leaves the caller's octets alone.
    QCOMPARE(parsed[0], quint8{9});
    QCOMPARE(parsed[3], quint8{6});
}

QTTEST_REGISTER_APPLESS(AddressTextTest)
#include "AddressTextTest.moc"
