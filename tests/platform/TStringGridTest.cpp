/*
 * Drives a TStringGrid through real mouse, key and wheel events and through its setters. A
 * GridRecorder checks which select-cell, key-down and draw notifications the grid fires, in what
 * order, and where the current row, the selection and the view end up. GridWindow builds the
 * on-screen grid and connects the recorder only after layout and focus, so setup leaves nothing in
 * its record. Tests that first set a starting row clear the recorder before the action under test.
 * Data-driven tests pair an action or gesture with the expected notification texts and rows.
 * Painting is checked by rendering into an image, and FailingDrawer shows how an exception thrown
 * from a draw handler is reported.
 */
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QAbstractButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <stdexcept>

#include "GridRecorder.h"
#include "QtTestRegistry.h"
#include "TApplication.h"
#include "TStringGrid.h"

// A window with the grid laid out as the main window has it (four columns
// 64, 198, 242, 248, rows 24 high, 818 x 392) and an edit box after it in
// the tab order.
class GridWindow {
public:
    // The window is shown and waited on until exposed, so that cell rectangles and viewport sizes
    // are real before any click or key reaches the grid.
    explicit GridWindow(int rowCount)
    {
        auto* layout = new QVBoxLayout(&Window);
        layout->setContentsMargins(0, 0, 0, 0);
        Grid = new TStringGrid(&Window);
        // 818 x 392 with four columns and rows 24 high matches the main window, so the visible row
        // counts measured by the tests match the real screen.
        Grid->setFixedSize(818, 392);
        Grid->SetColCount(4);
        const int widths[] = {64, 198, 242, 248};
        for (int c = 0; c < 4; ++c)
            Grid->SetColWidths(c, widths[c]);
        Grid->SetRowCount(rowCount);
        Next = new QLineEdit(&Window);
        layout->addWidget(Grid);
        layout->addWidget(Next);
        Window.show();
        Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        // Keyboard tests send keys straight to the grid, and tabLeavesTheGrid starts by checking
        // that the grid has focus.
        Grid->setFocus();
        // Connected last, so the SetRowCount, show and focus steps above leave Events and Drawn
        // empty for the tests.
        Recorder = std::make_unique<GridRecorder>(Grid);
    }

    // Cell centres come from the grid's own CellRect, so clicks land on the cell as it is
    // currently scrolled and sized.
    QPoint Centre(int col, int row) const { return Grid->CellRect(col, row).center(); }

    void Click(int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Clicks go to the viewport, where the cells are laid out, using the viewport coordinates
        // that CellRect gives.
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, modifiers, Centre(col, row));
    }

    QWidget Window;
    TStringGrid* Grid = nullptr;
    QLineEdit* Next = nullptr;
    // Declared last so it is destroyed first, while the grid it listens to still exists.
    std::unique_ptr<GridRecorder> Recorder;
};

// A draw handler that fails at its FailAt-th call, and with FailOnwards at
// every call after it too.
class FailingDrawer : public QObject {
public:
    // Counts every call and throws on the FailAt-th, and a FailAt of 0 never throws. Example:
    // FailAt 5 alone throws on call 5 only. With FailOnwards it throws on calls 5, 6, 7 and on.
    void Draw(QObject* /*Sender*/, int /*ACol*/, int /*ARow*/, const QRect& /*Rect*/, TGridDrawState /*State*/)
    {
        ++Calls;
        if (FailAt > 0 && (Calls == FailAt || (FailOnwards && Calls > FailAt)))
            throw std::runtime_error("draw failed");
    }
    int Calls = 0;
    int FailAt = 0;
    bool FailOnwards = false;
};

class TStringGridTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithOneFixedRowAndColumn();
    void selectCellFiring_data();
    void selectCellFiring();
    void refusedSelectionKeepsCurrentRow();
    void keyDownComesBeforeOwnHandling();
    void swallowedKeyIsNotHandled();
    void tabLeavesTheGrid();
    void rangeSelection_data();
    void rangeSelection();
    void settingRowScrollsItIntoView();
    void invalidRowIsRefused();
    void pageAndEndKeysKeepCurrentRowVisible();
    void shiftPageAndEndKeysMoveCurrentRowFromAnchor();
    void scrollBoxMovesViewOnlyWhenReleased();
    void hiddenGridRendersAsShown();
    void paintsOnlyVisibleCellsInOrder();
    void drawStateAndCanvasPerCell();
    void columnWidthDraggedAtHeadingLine();
    void drawHandlerErrorIsReportedAfterPainting();
};

// A default grid that is never shown. It has one fixed row and column, its current row is 1 (the
// first data row), and it has no canvas outside painting.
void TStringGridTest::startsWithOneFixedRowAndColumn()
{
    TStringGrid grid;
    QCOMPARE(grid.FixedRows(), 1);
    QCOMPARE(grid.FixedCols(), 1);
    QCOMPARE(grid.DefaultRowHeight(), 24);
    QCOMPARE(grid.GridLineWidth(), 1);
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(grid.Canvas(), nullptr);
    // A row count of 0 is raised to 2, so one data row remains after the fixed heading row.
    grid.SetRowCount(0);
    QCOMPARE(grid.RowCount(), 2);
    // Neither scroll bar tracks, so the view moves only when a dragged slider is released (see
    // scrollBoxMovesViewOnlyWhenReleased).
    QCOMPARE(grid.verticalScrollBar()->hasTracking(), false);
    QCOMPARE(grid.horizontalScrollBar()->hasTracking(), false);
}

// Each action starts from a 100-row grid whose current row is 10 and lists
// the select-cell notifications it must fire ("select col,row from oldRow")
// and the current row afterwards.
enum class Action {
    ClickDataCell,
    ClickCurrentRow,
    ShiftClick,
    ClickFixedColumn,
    ClickHeading,
    DoubleClick,
    KeyDown,
    KeyUpTwice,
    ShiftKeyDown,
    ShiftKeyUpTwice,
    CtrlHome,
    SetRowDifferent,
    SetRowSame,
    ShrinkBelowCurrent,
    ShrinkAboveCurrent,
    GrowRowCount,
    DragOverRows,
};
Q_DECLARE_METATYPE(Action)

void TStringGridTest::selectCellFiring_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("rowAfter");

    // A click on a data cell selects its row. The text carries the clicked column and row, and
    // after "from" the row that was current before the move.
    QTest::newRow("click on a data cell") << Action::ClickDataCell << QStringList{"select 2,12 from 10"} << 12;
    // Clicking the current row still fires, with the clicked column 3, even though the row stays
    // 10.
    QTest::newRow("click on the current row") << Action::ClickCurrentRow << QStringList{"select 3,10 from 10"} << 10;
    // Shift-click widens the range instead of moving the current row, so nothing fires (see
    // rangeSelection).
    QTest::newRow("shift-click") << Action::ShiftClick << QStringList{} << 10;
    // The fixed number column and the heading row select nothing when clicked.
    QTest::newRow("click on the number column") << Action::ClickFixedColumn << QStringList{} << 10;
    QTest::newRow("click on a heading") << Action::ClickHeading << QStringList{} << 10;
    // Only the first press of a double click fires; the double-click event adds no second
    // notification.
    QTest::newRow("double click") << Action::DoubleClick << QStringList{"select 1,12 from 10"} << 12;
    // Keyboard moves report column 1, not the column last clicked.
    QTest::newRow("down arrow") << Action::KeyDown << QStringList{"select 1,11 from 10"} << 11;
    // Each key press fires on its own, and its "from" is the row the previous press left: 10, then
    // 9.
    QTest::newRow("up arrow twice") << Action::KeyUpTwice
                                    << QStringList{"select 1,9 from 10", "select 1,8 from 9"} << 8;
    // With Shift the arrows fire the same notifications as without; only the anchor stays behind.
    QTest::newRow("shift+down arrow") << Action::ShiftKeyDown << QStringList{"select 1,11 from 10"} << 11;
    QTest::newRow("shift+up arrow twice") << Action::ShiftKeyUpTwice
                                          << QStringList{"select 1,9 from 10", "select 1,8 from 9"} << 8;
    QTest::newRow("ctrl+home") << Action::CtrlHome << QStringList{"select 1,1 from 10"} << 1;
    QTest::newRow("set Row to another row") << Action::SetRowDifferent << QStringList{"select 1,50 from 10"} << 50;
    QTest::newRow("set Row to the current row") << Action::SetRowSame << QStringList{} << 10;
    // Shrinking to 6 rows leaves data rows 1 to 5, so current row 10 moves to the last one, 5, and
    // fires. With 11 rows row 10 still exists, and growing leaves it too.
    QTest::newRow("row count shrinks below current row") << Action::ShrinkBelowCurrent
                                                         << QStringList{"select 1,5 from 10"} << 5;
    QTest::newRow("row count shrinks, current row stays") << Action::ShrinkAboveCurrent << QStringList{} << 10;
    QTest::newRow("row count grows") << Action::GrowRowCount << QStringList{} << 10;
    // Dragging from row 10 to row 13 fires once, for the press at column 2, and the current row
    // stays 10.
    QTest::newRow("drag over rows") << Action::DragOverRows << QStringList{"select 2,10 from 10"} << 10;
}

void TStringGridTest::selectCellFiring()
{
    QFETCH(Action, action);
    QFETCH(QStringList, expected);
    QFETCH(int, rowAfter);

    GridWindow w(100);
    // SetRow fires a notification of its own, so the record is cleared after it and holds only the
    // action's events.
    w.Grid->SetRow(10);
    w.Recorder->Clear();

    switch (action) {
    case Action::ClickDataCell: w.Click(2, 12); break;
    case Action::ClickCurrentRow: w.Click(3, 10); break;
    case Action::ShiftClick: w.Click(2, 12, Qt::ShiftModifier); break;
    case Action::ClickFixedColumn: w.Click(0, 12); break;
    case Action::ClickHeading: w.Click(2, 0); break;
    case Action::DoubleClick:
        // As a real double click arrives: press, release, double-click, release.
        w.Click(1, 12);
        QTest::mouseDClick(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.Centre(1, 12));
        QTest::mouseRelease(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.Centre(1, 12));
        break;
    case Action::KeyDown: QTest::keyClick(w.Grid, Qt::Key_Down); break;
    case Action::KeyUpTwice:
        QTest::keyClick(w.Grid, Qt::Key_Up);
        QTest::keyClick(w.Grid, Qt::Key_Up);
        break;
    case Action::ShiftKeyDown: QTest::keyClick(w.Grid, Qt::Key_Down, Qt::ShiftModifier); break;
    case Action::ShiftKeyUpTwice:
        QTest::keyClick(w.Grid, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(w.Grid, Qt::Key_Up, Qt::ShiftModifier);
        break;
    case Action::CtrlHome: QTest::keyClick(w.Grid, Qt::Key_Home, Qt::ControlModifier); break;
    case Action::SetRowDifferent: w.Grid->SetRow(50); break;
    case Action::SetRowSame: w.Grid->SetRow(10); break;
    case Action::ShrinkBelowCurrent: w.Grid->SetRowCount(6); break;
    case Action::ShrinkAboveCurrent: w.Grid->SetRowCount(11); break;
    case Action::GrowRowCount: w.Grid->SetRowCount(1000); break;
    case Action::DragOverRows:
        QTest::mousePress(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.Centre(2, 10));
        QTest::mouseMove(w.Grid->viewport(), w.Centre(2, 13));
        QTest::mouseRelease(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.Centre(2, 13));
        break;
    }

    // Selections keeps only the "select" entries, so key notifications recorded during the action
    // do not disturb the comparison.
    QCOMPARE(w.Recorder->Selections(), expected);
    QCOMPARE(w.Grid->Row(), rowAfter);
}

void TStringGridTest::refusedSelectionKeepsCurrentRow()
{
    GridWindow w(100);
    // Every later attempt still fires its notification, but the handler refuses it.
    w.Recorder->AllowSelect = false;
    w.Click(1, 7);
    QTest::keyClick(w.Grid, Qt::Key_Down);
    QTest::keyClick(w.Grid, Qt::Key_Down, Qt::ShiftModifier);
    w.Grid->SetRow(40);
    // The click, the down arrow, the shift+down and SetRow(40) each fire once (four in all).
    // Nothing moves: the selection, the current row and the view stay at row 1.
    QCOMPARE(w.Recorder->Selections().size(), 4);
    QCOMPARE(w.Grid->Selection().Bottom, 1);
    QCOMPARE(w.Grid->Row(), 1);
    QCOMPARE(w.Grid->TopRow(), 1);

    // A shrinking row count moves the current row whatever the handler says.
    w.Grid->SetRow(1); // same row, nothing fired
    w.Recorder->AllowSelect = true;
    // Row 90 is allowed, so the shrink below has a current row beyond the new end.
    w.Grid->SetRow(90);
    w.Recorder->AllowSelect = false;
    // Twenty rows keep data rows 1 to 19, so row 90 is forced to 19 although the handler refuses.
    w.Grid->SetRowCount(20);
    QCOMPARE(w.Grid->Row(), 19);
}

void TStringGridTest::keyDownComesBeforeOwnHandling()
{
    GridWindow w(100);
    // The recorder writes key codes in hexadecimal. The down arrow is 28 (the code
    // swallowedKeyIsNotHandled swallows), and it is recorded before the select it causes.
    QTest::keyClick(w.Grid, Qt::Key_Down);
    // Shift and Ctrl are recorded on their own key-down before F3 (72). Only the Shift entries
    // carry "+shift".
    QTest::keyClick(w.Grid, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(w.Grid, Qt::Key_F3, Qt::ControlModifier);
    // The modifier keys are reported too, as they go down.
    QCOMPARE(w.Recorder->Events, (QStringList{"key 28", "select 1,2 from 1", "key 10+shift",
                                              "key 72+shift", "key 11", "key 72"}));
    // F3 moves nothing, so only the down arrow changed the row.
    QCOMPARE(w.Grid->Row(), 2);
}

void TStringGridTest::swallowedKeyIsNotHandled()
{
    GridWindow w(100);
    // Setting Key to 0 in the handler stops the grid's own handling.
    w.Recorder->SwallowKey = 0x28; // down arrow
    QTest::keyClick(w.Grid, Qt::Key_Down);
    // The key is still recorded, but no select follows and the row stays 1.
    QCOMPARE(w.Recorder->Events, QStringList{"key 28"});
    QCOMPARE(w.Grid->Row(), 1);
}

void TStringGridTest::tabLeavesTheGrid()
{
    GridWindow w(100);
    QVERIFY(w.Grid->hasFocus());
    // Tab is not taken as a grid key. Focus moves on to the edit box, and no key or select
    // notification is recorded.
    QTest::keyClick(w.Grid, Qt::Key_Tab);
    QVERIFY(w.Next->hasFocus());
    QCOMPARE(w.Grid->Row(), 1);
    QVERIFY(w.Recorder->Events.isEmpty());
}

// Ranges are kept between the current row and the anchor. The mouse moves
// the anchor and leaves the current row; Shift with a key moves the current
// row and leaves the anchor.
void TStringGridTest::rangeSelection_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("current");

    // Every gesture starts from current row 10. Top and bottom are the selection's rows after the
    // gesture, and current is the current row.
    QTest::newRow("shift-click below") << "shift-click 14" << 10 << 14 << 10;
    QTest::newRow("shift-click above") << "shift-click 7" << 7 << 10 << 10;
    QTest::newRow("shift+down twice") << "shift-keys DD" << 10 << 12 << 12;
    QTest::newRow("shift+up twice") << "shift-keys UU" << 8 << 10 << 8;
    // Down twice reaches 12. Three ups then reach 9, passing the anchor at 10, so the range turns
    // round to 9..10.
    QTest::newRow("shift+down twice, up three times") << "shift-keys DDUUU" << 9 << 10 << 9;
    QTest::newRow("drag down") << "drag 13" << 10 << 13 << 10;
    // The last branch of rangeSelection first builds the range 12..14 with Shift. The plain click
    // on row 5 then collapses it to 5..5 and makes 5 current.
    QTest::newRow("plain click collapses") << "click 5" << 5 << 5 << 5;
}

void TStringGridTest::rangeSelection()
{
    QFETCH(QString, gesture);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, current);

    GridWindow w(100);
    w.Grid->SetRow(10);
    // The first word picks the gesture. The second is a row number, or for shift-keys a string of
    // D and U; toInt of the letters gives 0, and row goes unused.
    const QStringList parts = gesture.split(' ');
    const int row = parts[1].toInt();
    if (parts[0] == "shift-click") {
        w.Click(2, row, Qt::ShiftModifier);
    } else if (parts[0] == "shift-keys") {
        for (const QChar key : parts[1])
            QTest::keyClick(w.Grid, key == u'D' ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
    } else if (parts[0] == "drag") {
        QTest::mousePress(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.Centre(1, 10));
        QTest::mouseMove(w.Grid->viewport(), w.Centre(1, row));
        QTest::mouseRelease(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, w.Centre(1, row));
    } else {
        w.Grid->SetRow(12);
        w.Click(2, 14, Qt::ShiftModifier);
        w.Click(3, row);
    }
    const TGridRect sel = w.Grid->Selection();
    QCOMPARE(sel.Top, top);
    QCOMPARE(sel.Bottom, bottom);
    // In every case the selection spans columns 1 to 3, whole rows, whatever column was clicked.
    QCOMPARE(sel.Left, 1);
    QCOMPARE(sel.Right, 3);
    QCOMPARE(w.Grid->Row(), current);
}

void TStringGridTest::settingRowScrollsItIntoView()
{
    // 500001 rows are the heading plus data rows 1 to 500000.
    GridWindow w(500001);
    const int visible = w.Grid->VisibleRowCount();
    QVERIFY(visible >= 10);

    w.Grid->SetRow(400000);
    QVERIFY(w.Grid->TopRow() <= 400000 && 400000 < w.Grid->TopRow() + visible);
    // The scroll bar's value is TopRow minus 1, since data rows start at 1: TopRow 1 is value 0.
    QCOMPARE(w.Grid->verticalScrollBar()->value(), w.Grid->TopRow() - 1);
    QVERIFY(!w.Grid->CellRect(1, 400000).isEmpty());
    QVERIFY(w.Grid->CellRect(1, 400000).bottom() < w.Grid->viewport()->height());
    QCOMPARE(w.Grid->Selection().Top, 400000);
    QCOMPARE(w.Grid->Selection().Bottom, 400000);

    w.Grid->SetRow(500000);
    // Near the end the last row sits at the bottom of the view, and the bar is at its maximum.
    QCOMPARE(w.Grid->TopRow() + visible - 1, 500000);
    QCOMPARE(w.Grid->verticalScrollBar()->value(), w.Grid->verticalScrollBar()->maximum());

    // Setting the same row after scrolling away brings it back without a notification.
    w.Grid->SetTopRow(1);
    w.Recorder->Clear();
    w.Grid->SetRow(500000);
    QVERIFY(w.Recorder->Selections().isEmpty());
    QCOMPARE(w.Grid->TopRow() + visible - 1, 500000);

    w.Grid->SetRow(1);
    // Scrolling back up to row 1 shows it at the top.
    QCOMPARE(w.Grid->TopRow(), 1);
}

void TStringGridTest::invalidRowIsRefused()
{
    GridWindow w(10);
    // Row 0 is the heading and row 10 is one past the last of 10 rows; column 4 is one past the
    // four columns. Each throws std::out_of_range and leaves the current row and the record
    // untouched.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, w.Grid->SetRow(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, w.Grid->SetRow(10));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, w.Grid->SetColWidths(4, 10));
    QCOMPARE(w.Grid->Row(), 1);
    QVERIFY(w.Recorder->Events.isEmpty());
}

void TStringGridTest::pageAndEndKeysKeepCurrentRowVisible()
{
    GridWindow w(1000);
    const int visible = w.Grid->VisibleRowCount();
    const auto currentRowShown = [&w] {
        const int row = w.Grid->Row();
        return w.Grid->TopRow() <= row && row < w.Grid->TopRow() + w.Grid->VisibleRowCount();
    };

    // PageDown moves by one view's worth of rows, from 1 to 1 + visible.
    QTest::keyClick(w.Grid, Qt::Key_PageDown);
    QCOMPARE(w.Grid->Row(), 1 + visible);
    QVERIFY(currentRowShown());
    QTest::keyClick(w.Grid, Qt::Key_End);
    // End goes to the last data row, 999 of 1000.
    QCOMPARE(w.Grid->Row(), 999);
    QVERIFY(currentRowShown());
    QTest::keyClick(w.Grid, Qt::Key_PageUp);
    QCOMPARE(w.Grid->Row(), 999 - visible);
    QVERIFY(currentRowShown());
    QTest::keyClick(w.Grid, Qt::Key_Home);
    QCOMPARE(w.Grid->Row(), 1);
    QCOMPARE(w.Grid->TopRow(), 1);
    QTest::keyClick(w.Grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.Grid->Row(), 999);
    QTest::keyClick(w.Grid, Qt::Key_Down); // already last: nothing fires
    // Five moves fired: PageDown, End, PageUp, Home and Ctrl+End. The final Down adds none.
    QCOMPARE(w.Recorder->Selections().size(), 5);
}

void TStringGridTest::shiftPageAndEndKeysMoveCurrentRowFromAnchor()
{
    GridWindow w(1000);
    w.Grid->SetRow(10);
    w.Recorder->Clear();
    const int visible = w.Grid->VisibleRowCount();
    // Checks the current row, the selection's top and bottom, and that the current row lies in the
    // view.
    const auto check = [&w](int row, int top, int bottom) {
        QCOMPARE(w.Grid->Row(), row);
        QCOMPARE(w.Grid->Selection().Top, top);
        QCOMPARE(w.Grid->Selection().Bottom, bottom);
        QVERIFY(w.Grid->TopRow() <= row && row < w.Grid->TopRow() + w.Grid->VisibleRowCount());
    };

    QTest::keyClick(w.Grid, Qt::Key_PageDown, Qt::ShiftModifier);
    // The anchor stays at 10 while Shift with PageDown, End and PageUp moves the current row.
    check(10 + visible, 10, 10 + visible);
    QTest::keyClick(w.Grid, Qt::Key_End, Qt::ShiftModifier);
    check(999, 10, 999);
    QTest::keyClick(w.Grid, Qt::Key_PageUp, Qt::ShiftModifier);
    check(999 - visible, 10, 999 - visible);
    QTest::keyClick(w.Grid, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    // Shift+Ctrl+Home takes the current row above the anchor, so the range becomes 1..10.
    check(1, 1, 10);
    QTest::keyClick(w.Grid, Qt::Key_Home, Qt::ShiftModifier); // already first: nothing fires
    // Each "from" is the row the previous key left, which is why the expected texts are built from
    // visible.
    QCOMPARE(w.Recorder->Selections(),
             (QStringList{QStringLiteral("select 1,%1 from 10").arg(10 + visible),
                          QStringLiteral("select 1,999 from %1").arg(10 + visible),
                          QStringLiteral("select 1,%1 from 999").arg(999 - visible),
                          QStringLiteral("select 1,1 from %1").arg(999 - visible)}));

    // A plain key collapses the range to the row it moves to.
    QTest::keyClick(w.Grid, Qt::Key_Down);
    // Down from current row 1 goes to 2, and the range shrinks to that row.
    check(2, 2, 2);
}

void TStringGridTest::scrollBoxMovesViewOnlyWhenReleased()
{
    GridWindow w(1000);
    QScrollBar* bar = w.Grid->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(!w.Grid->horizontalScrollBar()->isVisible());

    // While the slider is held down, moving it changes nothing, because the bar does not track.
    bar->setSliderDown(true);
    bar->setSliderPosition(500);
    QCOMPARE(w.Grid->TopRow(), 1);
    bar->setSliderDown(false);
    // Releasing applies the position: value 500 gives TopRow 501.
    QCOMPARE(w.Grid->TopRow(), 501);
    // Scrolling moves the view only, never the current row.
    QCOMPARE(w.Grid->Row(), 1);
    QVERIFY(w.Recorder->Selections().isEmpty());
    // Row 1 is now above the view, so its CellRect is empty.
    QVERIFY(w.Grid->CellRect(1, 1).isEmpty());
    // A larger row count (a bigger database) leaves the view where it is.
    w.Grid->SetRowCount(2000);
    QCOMPARE(w.Grid->TopRow(), 501);

    // The wheel scrolls the view at once, also without tracking.
    const QPoint inside = w.Centre(1, 505);
    // An angle delta of -120 is one wheel notch downward. It is sent to the viewport, where the
    // grid takes mouse input.
    QWheelEvent wheel(inside, w.Grid->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.Grid->viewport(), &wheel);
    QVERIFY(w.Grid->TopRow() > 501);
    QCOMPARE(w.Grid->Row(), 1);

    // Few rows: no vertical bar; wide columns: a horizontal one.
    w.Grid->SetRowCount(3);
    w.Grid->SetColWidths(3, 900);
    // QTRY waits, because the bars' visibility may change only after the event loop runs.
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY(w.Grid->horizontalScrollBar()->isVisible());
    // Right arrow scrolls the columns sideways.
    QTest::keyClick(w.Grid, Qt::Key_Right);
    QVERIFY(w.Grid->horizontalScrollBar()->value() > 0);
    QCOMPARE(w.Grid->CellRect(0, 1).left(), 0); // the number column stays

    // With the horizontal bar taking room, the last row still comes wholly into view.
    w.Grid->SetRowCount(1000);
    w.Grid->SetRow(999);
    QTRY_VERIFY(bar->isVisible());
    // Once the bar is shown, leaving 999 and setting it again scrolls under the final layout that
    // the checks below measure.
    w.Grid->SetRow(998);
    w.Grid->SetRow(999);
    QVERIFY(w.Grid->CellRect(1, 999).bottom() < w.Grid->viewport()->height());
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(w.Grid->TopRow(), 999 - w.Grid->VisibleRowCount() + 1);
}

void TStringGridTest::hiddenGridRendersAsShown()
{
    // The way a benchmark paints: a grid that is never shown. Its first
    // picture must already have the layout of the screen: no horizontal bar
    // (the columns fit), so 15 data rows reach into the 378-pixel view.
    TStringGrid grid;
    // 380 high, so the view is measured without a window around the grid.
    grid.resize(818, 380);
    grid.SetColCount(4);
    const int widths[] = {64, 198, 242, 248};
    for (int c = 0; c < 4; ++c)
        grid.SetColWidths(c, widths[c]);
    grid.SetRowCount(500001);
    GridRecorder recorder(&grid);
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    grid.RenderScreen(image);
    // The heading row and 15 data rows, four cells each: 64 draw calls.
    QCOMPARE(recorder.Drawn.size(), 4 * (1 + 15));
    QVERIFY(!grid.horizontalScrollBar()->isVisibleTo(&grid));
    // The viewport is 2 pixels lower than the widget, which leaves 378 pixels.
    QCOMPARE(grid.viewport()->height(), 380 - 2);
    // A row is 24 pixels plus a 1-pixel line, so 25 per step. After the heading, 353 pixels
    // remain: 353 / 25 = 14 whole rows, while the 15th is partly in view and is drawn.
    QCOMPARE(grid.VisibleRowCount(), (378 - 25) / 25);
}

void TStringGridTest::paintsOnlyVisibleCellsInOrder()
{
    GridWindow w(500001);
    w.Grid->SetTopRow(250000);
    const int top = w.Grid->TopRow();
    QCOMPARE(top, 250000);
    // Data rows at least partly in view.
    const int dataHeight = w.Grid->viewport()->height() - 25;
    // Rounds up to count a partly shown last row, e.g. a data height of 353 gives (353 + 24) / 25
    // = 15.
    const int shown = (dataHeight + 24) / 25;

    w.Recorder->Clear();
    QImage image(w.Grid->size(), QImage::Format_ARGB32_Premultiplied);
    w.Grid->RenderScreen(image);

    // Expected order: the heading row left to right, then the number column top to bottom, then
    // the data cells row by row.
    QStringList expected{"0,0"};
    for (int c = 1; c < 4; ++c)
        expected << QStringLiteral("%1,0").arg(c);
    for (int r = top; r < top + shown; ++r)
        expected << QStringLiteral("0,%1").arg(r);
    for (int r = top; r < top + shown; ++r)
        for (int c = 1; c < 4; ++c)
            expected << QStringLiteral("%1,%2").arg(c).arg(r);
    QStringList drawn;
    for (const auto& cell : w.Recorder->Drawn)
        drawn << QStringLiteral("%1,%2").arg(cell.Col).arg(cell.Row);
    QCOMPARE(drawn, expected);
}

void TStringGridTest::drawStateAndCanvasPerCell()
{
    GridWindow w(20);
    w.Grid->SetRow(3);
    w.Click(2, 4, Qt::ShiftModifier); // rows 3 and 4 selected, 3 current
    w.Recorder->Clear();
    QImage image(w.Grid->size(), QImage::Format_ARGB32_Premultiplied);
    w.Grid->RenderScreen(image);

    const QPalette& pal = w.Grid->palette();
    int checked = 0;
    for (const auto& cell : w.Recorder->Drawn) {
        QVERIFY(cell.CanvasValid);
        // Each cell is drawn in exactly the rectangle CellRect reports, at the column's width and
        // 24 pixels high.
        QCOMPARE(cell.Rect, w.Grid->CellRect(cell.Col, cell.Row));
        QCOMPARE(cell.Rect.height(), 24);
        QCOMPARE(cell.Rect.width(), w.Grid->ColWidths(cell.Col));
        const bool fixed = cell.Col == 0 || cell.Row == 0;
        // Fixed cells are never marked selected, even in rows 3 and 4.
        const bool selected = !fixed && (cell.Row == 3 || cell.Row == 4);
        QCOMPARE(cell.State.testFlag(gdFixed), fixed);
        QCOMPARE(cell.State.testFlag(gdSelected), selected);
        // Only the current row's cell in column 1 is focused.
        QCOMPARE(cell.State.testFlag(gdFocused), cell.Row == 3 && cell.Col == 1);
        // The canvas brush at draw time shows the grid's fill for the cell: Button for fixed
        // cells, Highlight for selected ones and Base otherwise.
        const QColor brush = fixed ? pal.color(QPalette::Button)
                                   : selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        QCOMPARE(cell.Brush, brush);
        ++checked;
    }
    // More than ten rows' worth of cells, so an empty or short record cannot pass the loop.
    QVERIFY(checked > 4 * 10);
    // The canvas exists only during painting.
    QCOMPARE(w.Grid->Canvas(), nullptr);

    // One-pixel lines: a cell's neighbour starts one pixel after its edge.
    QCOMPARE(w.Grid->CellRect(2, 1).left(), w.Grid->CellRect(1, 1).left() + 198 + 1);
    QCOMPARE(w.Grid->CellRect(1, 2).top(), w.Grid->CellRect(1, 1).top() + 24 + 1);
}

void TStringGridTest::columnWidthDraggedAtHeadingLine()
{
    GridWindow w(20);
    const QRect heading = w.Grid->CellRect(1, 0);
    // The pixel just past the heading cell's right edge, on the line between columns 1 and 2.
    const QPoint line(heading.left() + heading.width(), heading.center().y());
    QTest::mousePress(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, line);
    QTest::mouseMove(w.Grid->viewport(), line + QPoint(40, 0));
    QTest::mouseRelease(w.Grid->viewport(), Qt::LeftButton, Qt::NoModifier, line + QPoint(40, 0));
    // A 40-pixel drag widens column 1 from 198 to 238. Column 2 shifts by the same amount, and
    // nothing is selected.
    QCOMPARE(w.Grid->ColWidths(1), 238);
    QCOMPARE(w.Grid->CellRect(2, 1).left(), heading.left() + 238 + 1);
    QVERIFY(w.Recorder->Selections().isEmpty());
}

void TStringGridTest::drawHandlerErrorIsReportedAfterPainting()
{
    GridWindow w(100);
    FailingDrawer drawer;
    // Connected alongside the recorder, so both see every draw call and their counts can be
    // compared.
    connect(w.Grid, &TStringGrid::OnDrawCell, &drawer, Guarded(&drawer, &FailingDrawer::Draw));

    QStringList reports;
    QTimer poll;
    poll.setInterval(5);
    // Every 5 ms, looks for the modal box named ErrorReportObjectName, keeps its text and closes
    // it with its first button, so the test is not stuck in its modal loop.
    connect(&poll, &QTimer::timeout, &poll, [&reports] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->objectName() == QLatin1String(ErrorReportObjectName)) {
            reports << box->text();
            box->buttons().first()->click();
        }
    });
    poll.start();

    // A modal box opened inside a paint event breaks the backing store: the
    // report waits until the paint is over, and the paint goes on to the end.
    drawer.FailAt = 5;
    w.Recorder->Clear();
    w.Grid->Repaint();
    // Repaint returns with no report yet, because the box opens only after painting.
    QVERIFY(reports.isEmpty());
    QVERIFY(drawer.Calls >= 4 * 15);
    // Painting went on past the failing fifth call. The handler ran once for each recorded cell,
    // at least a full view of 15 rows.
    QCOMPARE(drawer.Calls, static_cast<int>(w.Recorder->Drawn.size()));
    QTRY_COMPARE(reports, QStringList{"draw failed"});
    QCOMPARE(w.Grid->Canvas(), nullptr);

    // Every cell failing in one paint gives one report, not one a cell.
    drawer.Calls = 0;
    drawer.FailAt = 1;
    drawer.FailOnwards = true;
    reports.clear();
    w.Grid->Repaint();
    QVERIFY(drawer.Calls >= 4 * 15);
    // Failing stops before the report is closed, so later paints raise no more boxes.
    drawer.FailAt = 0;
    QTRY_COMPARE(reports.size(), 1);
    // A further 50 ms confirms that no second report follows.
    QTest::qWait(50);
    QCOMPARE(reports.size(), 1);
}

// Registers the test class with the runner. The moc output is included because Q_OBJECT classes
// are declared in this file.
QTTEST_REGISTER(TStringGridTest)
#include "TStringGridTest.moc"
