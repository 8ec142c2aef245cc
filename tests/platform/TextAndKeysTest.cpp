/*
 * Tests the text and key helpers the window relies on: GBK conversion both ways with its failure
 * flag and replacement of broken bytes, agreement with Qt's GBK codec over a sample database, path
 * bytes, Qt key and modifier mapping to virtual-key codes, TButton's key-down notification and the
 * millisecond tick counter. KeyListener records each key TButton reports and can set it to 0 to
 * stop the button's own handling.
 */
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

#include "GbkText.h"
#include "QtTestRegistry.h"
#include "TButton.h"
#include "TickCount.h"
#include "VirtualKey.h"
#include "norrith.h"

// A key-down listener for TButton that can swallow the key.
class KeyListener : public QObject {
    Q_OBJECT

public:
    QList<quint16> Keys;
    bool Swallow = false;

public slots:
    void KeyDown(QObject* /*Sender*/, quint16& Key, TShiftState /*Shift*/)
    {
        Keys << Key;
        if (Swallow)
            Key = 0;
    }
};

class TextAndKeysTest : public QObject {
    Q_OBJECT

private slots:
    void gbkRoundTrip();
    void unencodableTextIsFlagged_data();
    void unencodableTextIsFlagged();
    void brokenGbkBytesBecomeReplacementCharacters();
    void sampleTextsReadAsQtReadsGbk();
    void pathBytesFollowTheFileNameEncoding();
    void virtualKeyCodes_data();
    void virtualKeyCodes();
    void buttonTellsKeyBeforeItsOwnHandling();
    void tickCounterCountsMilliseconds();
};

void TextAndKeysTest::gbkRoundTrip()
{
    const QString text = QStringLiteral("北京市 联通 ABC");
    bool ok = false;
    // ToGbk reports through ok whether every character could be encoded.
    const QByteArray bytes = ToGbk(text, &ok);
    QVERIFY(ok);
    QCOMPARE(bytes, QByteArray("\xB1\xB1\xBE\xA9\xCA\xD0 \xC1\xAA\xCD\xA8 ABC"));
    QCOMPARE(FromGbk(bytes.constData()), text);
    // Empty and null input both give an empty QString.
    QCOMPARE(FromGbk(""), QString());
    QCOMPARE(FromGbk(nullptr), QString());
}

void TextAndKeysTest::unencodableTextIsFlagged_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("emoji") << QStringLiteral("\U0001F600");
    QTest::newRow("emoji after GBK text") << QStringLiteral("北京\U0001F600");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
}

void TextAndKeysTest::unencodableTextIsFlagged()
{
    QFETCH(QString, text);
    bool ok = true;
    ToGbk(text, &ok);
    QVERIFY(!ok);
    // A null flag pointer is accepted.
    ToGbk(text, nullptr); // no flag wanted: must not crash
}

void TextAndKeysTest::brokenGbkBytesBecomeReplacementCharacters()
{
    // A lead byte at the end, an invalid trail byte, and 0xFF.
    const QString decoded = FromGbk("A\xB1" "\x20" "B\xFF" "C\xB1");
    // Only the surviving ASCII letters and at least one replacement character are checked, not how
    // many bytes each replacement covers.
    QVERIFY(decoded.startsWith('A'));
    QVERIFY(decoded.contains(QChar(QChar::ReplacementCharacter)));
    QVERIFY(decoded.contains('B'));
    QVERIFY(decoded.contains('C'));
}

// Every text of the sample database (BREVAND_SAMPLE_DATABASE), decoded by
// the library's table as the window does and by Qt's own GBK codec (ICU),
// and encoded back both ways. Qt for Windows has no GBK: the window shows
// there what it shows here only because both use the table.
void TextAndKeysTest::sampleTextsReadAsQtReadsGbk()
{
    const QByteArray path = qgetenv("BREVAND_SAMPLE_DATABASE");
    // Skips when no sample database is configured or the file is missing.
    if (path.isEmpty() || !QFile::exists(QFile::decodeName(path)))
        QSKIP("no sample database (BREVAND_SAMPLE_DATABASE)");
    QStringDecoder qtDecoder("GBK");
    QStringEncoder qtEncoder("GBK");
    // Skips when this Qt build has no GBK codec.
    if (!qtDecoder.isValid() || !qtEncoder.isValid())
        QSKIP("this Qt has no GBK codec");

    char message[256];
    norrith_db* db = nullptr;
    QCOMPARE(norrith_open(path.constData(), NORRITH_GBK, &db, message, sizeof message), NORRITH_OK);
    const uint32_t count = norrith_count(db);
    QVERIFY(count > 1000);
    int nonAscii = 0;
    // Records are numbered from 1 to count.
    for (uint32_t index = 1; index <= count; ++index) {
        norrith_record record;
        QVERIFY(norrith_get(db, index, &record));
        for (const char* text : {record.region, record.org}) {
            const QString ours = FromGbk(text);
            const QString qts = qtDecoder.decode(QByteArrayView(text));
            if (ours != qts || qtDecoder.hasError()) {
                // The database is closed before QFAIL, which returns from the test.
                norrith_close(db);
                QFAIL(qPrintable(QStringLiteral("record %1: %2 against Qt's %3").arg(index).arg(ours, qts)));
            }
            bool ok = false;
            const QByteArray back = ToGbk(ours, &ok);
            // Encoding back must give the original bytes and also match Qt's encoder.
            if (!ok || back != QByteArray(text) || back != qtEncoder.encode(ours)) {
                norrith_close(db);
                QFAIL(qPrintable(QStringLiteral("record %1: %2 does not encode back").arg(index).arg(ours)));
            }
            // A text counts as non-ASCII when its Latin-1 and UTF-8 forms differ.
            nonAscii += ours.toLatin1() != ours.toUtf8() ? 1 : 0;
        }
    }
    norrith_close(db);
    QVERIFY(nonAscii > 0);  // the Chinese names were there to compare
}

void TextAndKeysTest::pathBytesFollowTheFileNameEncoding()
{
    const QString path = QStringLiteral("/tmp/数据 库.dat");
    // The path bytes must equal QFile::encodeName and decode back to the same path.
    QCOMPARE(ToLocal8BitPath(path), QFile::encodeName(path));
    QCOMPARE(QFile::decodeName(ToLocal8BitPath(path)), path);
}

void TextAndKeysTest::virtualKeyCodes_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("virtualKey");
    QTest::newRow("F3") << int(Qt::Key_F3) << 0x72;
    QTest::newRow("F12") << int(Qt::Key_F12) << 0x7B;
    QTest::newRow("O") << int(Qt::Key_O) << 0x4F;
    QTest::newRow("5") << int(Qt::Key_5) << 0x35;
    QTest::newRow("down") << int(Qt::Key_Down) << 0x28;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0x22;
    QTest::newRow("home") << int(Qt::Key_Home) << 0x24;
    QTest::newRow("enter") << int(Qt::Key_Enter) << 0x0D;
    // A key without a virtual-key code maps to 0.
    QTest::newRow("no code") << int(Qt::Key_VolumeUp) << 0;
}

void TextAndKeysTest::virtualKeyCodes()
{
    QFETCH(int, qtKey);
    QFETCH(int, virtualKey);
    QCOMPARE(int(VirtualKeyFromQt(qtKey)), virtualKey);
}

void TextAndKeysTest::buttonTellsKeyBeforeItsOwnHandling()
{
    TButton button(QStringLiteral("搜索"));
    KeyListener listener;
    connect(&button, &TButton::OnKeyDown, &listener, &KeyListener::KeyDown);
    int clicks = 0;
    connect(&button, &QPushButton::clicked, &button, [&clicks] { ++clicks; });

    QTest::keyClick(&button, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(&button, Qt::Key_Space);
    // Shift is reported as it goes down, before F3. Space is reported and still clicks the button
    // once.
    QCOMPARE(listener.Keys, (QList<quint16>{VK_SHIFT, VK_F3, VK_SPACE}));
    QCOMPARE(clicks, 1);

    listener.Swallow = true;
    // A swallowed Space is set to 0, so the button does not click.
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(clicks, 1);
    QCOMPARE(ShiftStateFromQt(Qt::ShiftModifier | Qt::ControlModifier), TShiftState(ssShift | ssCtrl));
}

void TextAndKeysTest::tickCounterCountsMilliseconds()
{
    const uint32_t before = GetTickCount();
    QTest::qSleep(50);
    const uint32_t elapsed = GetTickCount() - before;
    // At least 45 of the 50 ms slept, and under 5000, so a counter in a wrong unit such as
    // microseconds fails.
    QVERIFY2(elapsed >= 45 && elapsed < 5000, qPrintable(QString::number(elapsed)));
}

QTTEST_REGISTER(TextAndKeysTest)
#include "TextAndKeysTest.moc"
