// The record grid of the main window: what GridDrawCell draws in each cell of
// a small database, IPToStr, and the grid's notifications as the window's
// handlers receive them.
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

#include "AddressRangeText.h"
#include "BrowserFixture.h"
#include "CanvasText.h"
#include "QtTestRegistry.h"
#include "VIPU.h"
#include "norrith.h"

namespace {

const char LongRegion[] =
    "内蒙古自治区呼和浩特市新城区某某街道某某社区某某小区某某号楼某某单元某某室附近";

// The records behind the grid: every form of address range, empty texts and
// a text too wide for its column.
std::vector<qqwry::WriterRecord> GridRecords()
{
    return {
        Rec(0, 0, "保留地址", ""),                         // both ends 0: empty address
        Rec(Ip(1, 2, 3, 4), Ip(1, 2, 3, 4), "", "联通"),   // one address, empty Region
        Rec(Ip(10, 0, 0, 1), Ip(10, 0, 0, 255), LongRegion, "电信"),
        Rec(0, Ip(0, 0, 0, 255), "Region", "Org"),         // starts at 0, ends elsewhere
    };
}

} // namespace

class GridTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();

    void ipToStr_data();
    void ipToStr();

    void cellsBeforeAnyDatabase();
    void cellsOfRecords_data();
    void cellsOfRecords();
    void selectedRowUsesHighlightColours();
    void widenedColumnPlacesByTheNewWidth();

    void selectCellNotifications();
    void keyDownReachesTheHandlerFirst();

private:
    QImage Render() const;
    QImage Cell(const QImage& screen, int col, int row) const;
    QImage Expected(int col, int row, const QString& text, bool centred) const;

    TestFiles FFiles;
};

void GridTest::initTestCase()
{
    QVERIFY(LoadQQWry(QFile::encodeName(FFiles.Database(GridRecords())).constData()));
    QCOMPARE(GetIPCount(), 4);
}

void GridTest::ipToStr_data()
{
    QTest::addColumn<uint>("address");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0u << "0.0.0.0";
    QTest::newRow("no leading zeros") << uint(Ip(10, 0, 0, 1)) << "10.0.0.1";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "255.255.255.255";
    QTest::newRow("octet order") << uint(Ip(1, 2, 3, 4)) << "1.2.3.4";
    QTest::newRow("mixed widths") << uint(Ip(192, 68, 7, 100)) << "192.68.7.100";
}

void GridTest::ipToStr()
{
    QFETCH(uint, address);
    QFETCH(QString, text);
    QCOMPARE(IPToStr(address), text);
}

QImage GridTest::Render() const
{
    // Away from the grid, so that no focus frame is drawn over the cells.
    FForm->Edit1->setFocus();
    QImage screen(FForm->Grid->size(), QImage::Format_ARGB32_Premultiplied);
    FForm->Grid->RenderScreen(screen);
    return screen;
}

QImage GridTest::Cell(const QImage& screen, int col, int row) const
{
    const QPoint viewport = FForm->Grid->viewport()->geometry().topLeft();
    return screen.copy(FForm->Grid->CellRect(col, row).translated(viewport));
}

// The cell as it must look: the grid's colours for the cell, the text at the
// placement rule's position, cut off at the cell's edges.
QImage GridTest::Expected(int col, int row, const QString& text, bool centred) const
{
    const QRect rect = FForm->Grid->CellRect(col, row);
    const QPalette& pal = FForm->Grid->palette();
    const bool fixed = col == 0 || row == 0;
    const bool selected = !fixed && row == FForm->Grid->Row();
    const QColor background = fixed ? pal.color(QPalette::Button)
                              : selected ? pal.color(QPalette::Highlight)
                                         : pal.color(QPalette::Base);
    const QColor pen = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText);

    QImage cell(rect.size(), QImage::Format_ARGB32_Premultiplied);
    cell.fill(background);
    QPainter painter(&cell);
    painter.setFont(FForm->Grid->font());
    painter.setPen(pen);
    painter.setBrush(background);
    const QFontMetrics metrics(FForm->Grid->font());
    const int x = centred ? (rect.width() - metrics.horizontalAdvance(text)) / 2 : 3;
    const int y = (rect.height() - metrics.height()) / 2;
    TextRect(painter, QRect(QPoint(0, 0), rect.size()), x, y, text);
    return cell;
}

void GridTest::cellsBeforeAnyDatabase()
{
    // A row the library has no record for: the number only. Row 6 lies past
    // the four records, as every row does before a database is opened.
    FForm->Grid->SetRowCount(7);
    const QImage screen = Render();
    const QString headings[] = {"序号", "IP地址", "区域", "单位"};
    for (int col = 0; col < 4; ++col)
        QCOMPARE(Cell(screen, col, 0), Expected(col, 0, headings[col], true));
    QCOMPARE(Cell(screen, 0, 6), Expected(0, 6, "6", true));
    for (int col = 1; col < 4; ++col)
        QCOMPARE(Cell(screen, col, 6), Expected(col, 6, QString(), true));
}

void GridTest::cellsOfRecords_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("centred");
    QTest::newRow("number") << 0 << 4 << "4" << true;
    QTest::newRow("both ends 0") << 1 << 1 << "" << true;
    QTest::newRow("region beside empty address") << 2 << 1 << "保留地址" << false;
    QTest::newRow("empty org") << 3 << 1 << "" << false;
    QTest::newRow("one address") << 1 << 2 << "1.2.3.4" << true;
    QTest::newRow("empty region") << 2 << 2 << "" << false;
    QTest::newRow("range, no leading zeros") << 1 << 3 << "10.0.0.1 - 10.0.0.255" << true;
    QTest::newRow("long region clipped") << 2 << 3 << QString::fromUtf8(LongRegion) << false;
    QTest::newRow("org") << 3 << 3 << "电信" << false;
    QTest::newRow("starts at 0") << 1 << 4 << "0.0.0.0 - 0.0.0.255" << true;
}

void GridTest::cellsOfRecords()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, centred);
    FForm->Grid->SetRowCount(GetIPCount() + 1);
    const QImage screen = Render();
    QCOMPARE(Cell(screen, col, row), Expected(col, row, text, centred));
}

void GridTest::selectedRowUsesHighlightColours()
{
    FForm->Grid->SetRowCount(GetIPCount() + 1);
    FForm->Grid->SetRow(3);
    const QImage screen = Render();
    QCOMPARE(Cell(screen, 3, 3), Expected(3, 3, "电信", false));
    QCOMPARE(Cell(screen, 1, 3), Expected(1, 3, "10.0.0.1 - 10.0.0.255", true));
    // The number cell keeps the fixed colours.
    QCOMPARE(Cell(screen, 0, 3), Expected(0, 3, "3", true));
    QCOMPARE(Cell(screen, 0, 3).pixelColor(1, 1), FForm->Grid->palette().color(QPalette::Button));
}

void GridTest::widenedColumnPlacesByTheNewWidth()
{
    FForm->Grid->SetRowCount(GetIPCount() + 1);
    FForm->Grid->SetColWidths(1, 300);
    FForm->Grid->SetColWidths(2, 400);
    const QImage screen = Render();
    QCOMPARE(Cell(screen, 1, 2), Expected(1, 2, "1.2.3.4", true));
    QCOMPARE(Cell(screen, 2, 3), Expected(2, 3, QString::fromUtf8(LongRegion), false));
}

void GridTest::selectCellNotifications()
{
    FForm->Grid->SetRowCount(GetIPCount() + 1);
    QList<int> rows;
    connect(FForm->Grid, &TStringGrid::OnSelectCell, this,
            [&rows](QObject*, int, int ARow, bool&) { rows.append(ARow); });
    auto click = [this](int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect rect = FForm->Grid->CellRect(2, row);
        QTest::mouseClick(FForm->Grid->viewport(), Qt::LeftButton, modifiers, rect.center());
    };

    click(3);
    QCOMPARE(rows, QList<int>{3});
    click(3);  // the current row again
    QCOMPARE(rows, (QList<int>{3, 3}));
    click(4, Qt::ShiftModifier);  // extends the range only
    QCOMPARE(rows, (QList<int>{3, 3}));
    FForm->Grid->setFocus();
    QTest::keyClick(FForm->Grid, Qt::Key_Up);
    QCOMPARE(rows.last(), 2);
    FForm->Grid->SetRow(2);  // already current: nothing
    QCOMPARE(rows.size(), 3);
    FForm->Grid->SetRow(4);
    QCOMPARE(rows.last(), 4);
    FForm->Grid->SetRowCount(3);  // the current row falls outside
    QCOMPARE(rows.last(), 2);
    QCOMPARE(FForm->Grid->Row(), 2);

    // The window's handler: a row above NextSearchRow becomes the start.
    NextSearchRow = 3;
    click(1);
    QCOMPARE(NextSearchRow, 1);
    click(2);
    QCOMPARE(NextSearchRow, 1);
}

void GridTest::keyDownReachesTheHandlerFirst()
{
    FForm->Grid->SetRowCount(GetIPCount() + 1);
    FForm->Grid->SetRow(2);
    int rowSeen = -1;
    quint16 keySeen = 0;
    TShiftState shiftSeen;
    // Connected after the window's own handler: sees the key as it was left.
    connect(FForm->Grid, &TStringGrid::OnKeyDown, this,
            [&](QObject*, quint16& Key, TShiftState Shift) {
                rowSeen = FForm->Grid->Row();
                keySeen = Key;
                shiftSeen = Shift;
            });
    FForm->Grid->setFocus();
    QTest::keyClick(FForm->Grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(keySeen, VK_DOWN);
    QCOMPARE(shiftSeen, TShiftState(ssShift));
    QCOMPARE(rowSeen, 2);  // before the grid moved
}

QTTEST_REGISTER(GridTest)
#include "GridTest.moc"
