// The search bar: text searches in every mode stepped with F3, the start row
// rules, the address lookup and the status text.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "BrowserFixture.h"
#include "MessageBox.h"
#include "QtTestRegistry.h"
#include "TButton.h"
#include "VIPU.h"
#include "norrith.h"

namespace {

// Never equal to a grid row, which is never negative, nor to the -2 that Search returns for an
// unexpected box.
constexpr int NoHitRow = -1;

// The status text a search writes: one whole number of milliseconds, with nothing before or after
// it.
const QRegularExpression StatusPattern(QStringLiteral("^查询耗时: \\d+毫秒$"));

// The grid's rows 1 to 9 show these records in order, so the trailing numbers are the rows the
// slots expect as hits.
std::vector<qqwry::WriterRecord> SearchRecords()
{
    return {
        Rec(Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "北京市", "电信"),           // 1
        Rec(Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), "上海市", "联通"),           // 2
        Rec(Ip(3, 0, 0, 0), Ip(3, 0, 0, 255), "北京市海淀区", "北京示例学院"), // 3
        Rec(Ip(4, 0, 0, 0), Ip(4, 0, 0, 255), "广东省", "电信"),           // 4
        Rec(Ip(5, 0, 0, 0), Ip(5, 0, 0, 255), "beijing", "EXAMPLENET"),   // 5
        Rec(Ip(6, 0, 0, 0), Ip(6, 0, 0, 255), "北京市", "移动"),           // 6
        Rec(Ip(7, 0, 0, 0), Ip(7, 0, 0, 255), "天津市", "北京示例商行"),   // 7
        Rec(Ip(8, 0, 0, 0), Ip(8, 0, 0, 255), "问号?", "?"),               // 8
        Rec(Ip(9, 0, 0, 1), Ip(9, 0, 0, 1), "Beijing", ""),                // 9
        // Nothing covers 10.0.0.0 and above.
    };
}

} // namespace

class SearchTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void textSearchStepsThroughMatches_data();
    void textSearchStepsThroughMatches();
    void emptyOrBlankTextShowsTheBox_data();
    void emptyOrBlankTextShowsTheBox();
    void unsearchableTextFindsNothing();
    void startRowFollowsClicksAndEdits();
    void f3OnlyInTheGridAndOnButton2();

    void addressLookup_data();
    void addressLookup();
    void addressHitMovesTheStartThroughTheGrid();

private:
    void PrepareWindow() override;

    // Runs the search command once; the hit row, or NoHitRow when the
    // "nothing found" box came up.
    int Search(const std::function<void()>& run);
    int PressF3() { return Search([this] { QTest::keyClick(FForm->Grid, Qt::Key_F3); }); }
    void SetSearch(int comboIndex, const QString& text, bool exact = false, bool ignoreCase = true);

    TestFiles FFiles;
    std::vector<SeenBox> FBoxes;
};

void SearchTest::initTestCase()
{
    // Loaded once for the whole class, so every slot searches the same nine records; the path
    // reaches the loader as file-system-encoded bytes.
    QVERIFY(LoadQQWry(QFile::encodeName(FFiles.Database(SearchRecords())).constData()));
}

// Sizes the grid for the loaded records plus the heading: nine records give 10 rows.
void SearchTest::PrepareWindow()
{
    FForm->Grid->SetRowCount(GetIPCount() + 1);
}

void SearchTest::init()
{
    // Focus goes to the grid because F3 steps the search only there and on Button2; FBoxes is
    // cleared so it holds only one slot's boxes.
    WindowTest::init();
    FForm->Grid->setFocus();
    FBoxes.clear();
}

int SearchTest::Search(const std::function<void()>& run)
{
    // The lambda lets the catcher read the status text, which addressLookup later checks as each
    // box's StatusWhenShown.
    ModalCatcher catcher([this] { return FForm->StatusText->text(); });
    run();
    // The boxes from every search are kept so a slot can inspect them afterwards.
    FBoxes.insert(FBoxes.end(), catcher.Boxes.begin(), catcher.Boxes.end());
    // No box means the search hit, and the grid's current row is the hit row.
    if (catcher.Boxes.empty())
        return FForm->Grid->Row();
    const SeenBox& box = catcher.Boxes.front();
    // Any other box, such as the invalid-address one, gives -2, which matches no row and not
    // NoHitRow; addressLookup checks those boxes through FBoxes.
    if (box.Text != QStringLiteral("没有更多符合条件的记录!"))
        return -2;
    // The lambda gives QCOMPARE a void function to return from inside this int-returning helper.
    [&] {
        QCOMPARE(box.Title, QStringLiteral("抱歉"));
        QCOMPARE(box.Icon, QMessageBox::NoIcon);
        QCOMPARE(box.ButtonCount, 1);
    }();
    return NoHitRow;
}

void SearchTest::SetSearch(int comboIndex, const QString& text, bool exact, bool ignoreCase)
{
    // Only the change to Edit1 resets the search start to row 1; changing the combo box or the
    // check boxes leaves it where it is.
    FForm->ComboBox1->setCurrentIndex(comboIndex);
    FForm->CheckBox1->setChecked(exact);
    FForm->CheckBox2->setChecked(ignoreCase);
    FForm->Edit1->setText(text);
}

void SearchTest::textSearchStepsThroughMatches_data()
{
    QTest::addColumn<int>("combo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QList<int>>("hits");
    // hits lists the rows that successive F3 presses land on; combo 1 searches the region, 2 the
    // organisation and 3 either one.
    QTest::newRow("region contains") << 1 << "北京" << false << true << QList<int>{1, 3, 6};
    QTest::newRow("region exact") << 1 << "北京市" << true << true << QList<int>{1, 6};
    QTest::newRow("org contains") << 2 << "电信" << false << true << QList<int>{1, 4};
    QTest::newRow("either text") << 3 << "北京" << false << true << QList<int>{1, 3, 6, 7};
    QTest::newRow("ignore case") << 1 << "BEIJING" << false << true << QList<int>{5, 9};
    QTest::newRow("case kept") << 1 << "beijing" << false << false << QList<int>{5};
    QTest::newRow("exact, ignore case") << 1 << "BEIJING" << true << true << QList<int>{5, 9};
    // Leading and trailing ASCII blanks and control characters are trimmed, but an ideographic
    // space is kept, so the next row finds nothing.
    QTest::newRow("blanks and controls trimmed") << 1 << " \t北京市\r\n " << true << true
                                                  << QList<int>{1, 6};
    QTest::newRow("ideographic space kept") << 1 << "北京市\u3000" << true << true << QList<int>{};
    QTest::newRow("no match") << 3 << "纽约" << false << true << QList<int>{};
}

void SearchTest::textSearchStepsThroughMatches()
{
    QFETCH(int, combo);
    QFETCH(QString, text);
    QFETCH(bool, exact);
    QFETCH(bool, ignoreCase);
    QFETCH(QList<int>, hits);
    SetSearch(combo, text, exact, ignoreCase);

    FForm->StatusText->setText(QStringLiteral("before"));
    QList<int> seen;
    // The two presses past the last hit must both show nothing found.
    for (qsizetype i = 0; i < hits.size() + 2; ++i)
        seen.append(PressF3());
    QList<int> expected = hits;
    expected << NoHitRow << NoHitRow;  // no wrapping round
    QCOMPARE(seen, expected);
    // A search that never hits leaves the status text alone and the start at 1.
    if (hits.isEmpty()) {
        QCOMPARE(FForm->StatusText->text(), QStringLiteral("before"));
        QCOMPARE(NextSearchRow, 1);
    } else {
        QVERIFY(StatusPattern.match(FForm->StatusText->text()).hasMatch());
        QCOMPARE(FForm->Grid->Row(), hits.last());
        // After a hit the start moves to the row just below it.
        QCOMPARE(NextSearchRow, hits.last() + 1);
    }
}

void SearchTest::emptyOrBlankTextShowsTheBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("controls") << "\t\x01 ";
}

void SearchTest::emptyOrBlankTextShowsTheBox()
{
    QFETCH(QString, text);
    SetSearch(3, QStringLiteral("北京"));
    QCOMPARE(PressF3(), 1);
    const QString status = FForm->StatusText->text();
    FForm->Edit1->setText(text);
    // A blank search must leave this start at 4, as well as the status written by the first hit.
    NextSearchRow = 4;
    QCOMPARE(Search([this] { FForm->Button2->click(); }), NoHitRow);
    QCOMPARE(FForm->StatusText->text(), status);
    QCOMPARE(NextSearchRow, 4);
}

void SearchTest::unsearchableTextFindsNothing()
{
    // GBK has no emoji; an encoder would put "?" in its place, which records
    // 8 holds in both texts.
    SetSearch(3, QStringLiteral("\U0001F600"));
    QCOMPARE(PressF3(), NoHitRow);
    SetSearch(3, QStringLiteral("问号\U0001F600"));
    QCOMPARE(PressF3(), NoHitRow);
    SetSearch(3, QStringLiteral("?"));
    // The plain question mark does find record 8, so the misses above come from the emoji and not
    // from the question mark.
    QCOMPARE(PressF3(), 8);
    // A NUL inside the text would cut it to "北京" on its way to the library.
    SetSearch(3, QStringLiteral("北京") + QChar(0) + QStringLiteral("纽约"));
    QCOMPARE(PressF3(), NoHitRow);
}

void SearchTest::startRowFollowsClicksAndEdits()
{
    // Clicks column 2 of a row, the way a user selects it.
    auto click = [this](int row) {
        const QRect rect = FForm->Grid->CellRect(2, row);
        QTest::mouseClick(FForm->Grid->viewport(), Qt::LeftButton, {}, rect.center());
    };
    SetSearch(1, QStringLiteral("北京"));
    QCOMPARE(PressF3(), 1);
    QCOMPARE(PressF3(), 3);
    QCOMPARE(NextSearchRow, 4);

    click(3);  // the row of the last hit: found again
    // A selected row above the current start becomes the new start: 3 lies above 4.
    QCOMPARE(NextSearchRow, 3);
    QCOMPARE(PressF3(), 3);
    click(8);  // below the start: no change
    QCOMPARE(NextSearchRow, 4);
    QCOMPARE(PressF3(), 6);

    // Changing what is searched does not restart; editing the text does.
    FForm->ComboBox1->setCurrentIndex(3);
    FForm->CheckBox1->setChecked(true);
    FForm->CheckBox1->setChecked(false);
    // Neither the combo box nor the check boxes restart the search; the start stays at 7, the row
    // after hit 6.
    QCOMPARE(NextSearchRow, 7);
    QCOMPARE(PressF3(), 7);
    // In either-text mode record 7's organisation matches; nothing matches after it.
    QCOMPARE(PressF3(), NoHitRow);
    QTest::keyClick(FForm->Edit1, Qt::Key_End);
    QTest::keyClick(FForm->Edit1, Qt::Key_Backspace);
    // Any edit of Edit1 sets the start back to 1, even when the remaining text still matches row
    // 1.
    QCOMPARE(NextSearchRow, 1);
    QCOMPARE(PressF3(), 1);
}

void SearchTest::f3OnlyInTheGridAndOnButton2()
{
    SetSearch(1, QStringLiteral("北京"));
    // Shift or Ctrl held with F3 on the grid still steps the search.
    QCOMPARE(Search([this] { QTest::keyClick(FForm->Grid, Qt::Key_F3, Qt::ShiftModifier); }), 1);
    QCOMPARE(Search([this] { QTest::keyClick(FForm->Grid, Qt::Key_F3, Qt::ControlModifier); }), 3);
    FForm->Button2->setFocus();
    QCOMPARE(Search([this] { QTest::keyClick(FForm->Button2, Qt::Key_F3); }), 6);

    // Elsewhere F3 does nothing.
    const int before = NextSearchRow;
    QWidget* others[] = {FForm->Edit1, FForm->ComboBox1, FForm->CheckBox1, FForm->outButton};
    for (QWidget* other : others) {
        other->setFocus();
        // The result is 6 because no box opened and the grid still sits on the last hit.
        QCOMPARE(Search([other] { QTest::keyClick(other, Qt::Key_F3); }), 6);
        QVERIFY(FBoxes.empty());
    }
    QCOMPARE(NextSearchRow, before);
}

void SearchTest::addressLookup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");        // the grid's row afterwards
    QTest::addColumn<QString>("box");    // text of the box shown, if any
    const QString nothing = QStringLiteral("没有更多符合条件的记录!");
    const QString invalid = QStringLiteral("无效的IP地址!");
    QTest::newRow("hit") << "6.0.0.77" << 6 << "";
    QTest::newRow("hit, trimmed") << " \t4.0.0.255 " << 4 << "";
    QTest::newRow("single address") << "9.0.0.1" << 9 << "";
    QTest::newRow("miss") << "10.1.2.3" << 2 << nothing;
    QTest::newRow("gap") << "9.0.0.2" << 2 << nothing;
    // An empty text shows no box at all, while a blank one counts as an invalid address.
    QTest::newRow("empty") << "" << 2 << "";
    QTest::newRow("blank") << "   " << 2 << invalid;
    QTest::newRow("three octets") << "1.2.3" << 2 << invalid;
    QTest::newRow("octet too large") << "1.2.3.256" << 2 << invalid;
    QTest::newRow("words") << "北京" << 2 << invalid;
}

void SearchTest::addressLookup()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(QString, box);
    FForm->Grid->SetRow(2);
    SetSearch(0, text);
    FForm->StatusText->setText(QStringLiteral("before"));

    // The return value is ignored: the row and the boxes are checked directly, including the
    // invalid-address box, for which Search gives -2.
    Search([this] { QTest::keyClick(FForm->Grid, Qt::Key_F3); });
    QCOMPARE(FForm->Grid->Row(), row);
    // The status text is written every time, before any box opens.
    QVERIFY(StatusPattern.match(FForm->StatusText->text()).hasMatch());
    if (box.isEmpty()) {
        QVERIFY(FBoxes.empty());
    } else {
        QCOMPARE(FBoxes.size(), std::size_t(1));
        QCOMPARE(FBoxes[0].Text, box);
        QCOMPARE(FBoxes[0].Title, QStringLiteral("抱歉"));
        QCOMPARE(FBoxes[0].Icon, QMessageBox::NoIcon);
        QCOMPARE(FBoxes[0].ButtonCount, 1);
        // The timing had already been written when the box appeared.
        QVERIFY(StatusPattern.match(FBoxes[0].StatusWhenShown).hasMatch());
    }
}

void SearchTest::addressHitMovesTheStartThroughTheGrid()
{
    SetSearch(0, QStringLiteral("3.0.0.1"));
    NextSearchRow = 8;
    // An address hit moves the grid, and the start follows the same rule as a click: row 3 lies
    // above start 8 and becomes the start, while row 7 lies below start 1 and leaves it unchanged.
    QCOMPARE(PressF3(), 3);
    QCOMPARE(NextSearchRow, 3);
    SetSearch(0, QStringLiteral("7.0.0.1"));  // the edit sets the start to 1
    QCOMPARE(PressF3(), 7);
    QCOMPARE(NextSearchRow, 1);
}

QTTEST_REGISTER(SearchTest)
#include "SearchTest.moc"
