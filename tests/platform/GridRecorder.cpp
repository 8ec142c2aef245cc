#include "GridRecorder.h"

#include <QPainter>

GridRecorder::GridRecorder(TStringGrid* grid)
    : FGrid(grid)
{
    connect(grid, &TStringGrid::OnSelectCell, this, &GridRecorder::SelectCell);
    connect(grid, &TStringGrid::OnKeyDown, this, &GridRecorder::KeyDown);
    connect(grid, &TStringGrid::OnDrawCell, this, &GridRecorder::DrawCell);
}

QStringList GridRecorder::Selections() const
{
    return Events.filter(QStringLiteral("select"));
}

void GridRecorder::Clear()
{
    Events.clear();
    Drawn.clear();
}

void GridRecorder::SelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect)
{
    Q_ASSERT(Sender == FGrid);
    // The notification comes before the move: the grid still shows the old row.
    Events << QStringLiteral("select %1,%2 from %3").arg(ACol).arg(ARow).arg(FGrid->Row());
    CanSelect = AllowSelect;
}

void GridRecorder::KeyDown(QObject* Sender, quint16& Key, TShiftState Shift)
{
    Q_ASSERT(Sender == FGrid);
    Events << QStringLiteral("key %1%2").arg(Key, 0, 16).arg(Shift.testFlag(ssShift) ? "+shift" : "");
    if (SwallowKey != 0 && Key == SwallowKey)
        Key = 0;
}

void GridRecorder::DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State)
{
    Q_ASSERT(Sender == FGrid);
    QPainter* canvas = FGrid->Canvas();
    Drawn.push_back(DrawnCell{ACol, ARow, Rect, State, canvas != nullptr,
                              canvas != nullptr ? canvas->brush().color() : QColor()});
}

// The recorder's meta-object in this file, so that the program's own moc
// file stays empty instead of reading Qt's headers once more.
#include "moc_GridRecorder.cpp"
