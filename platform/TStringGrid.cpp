#include "TStringGrid.h"

#include "TApplication.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int FixedRowCount = 1;
constexpr int FixedColCount = 1;
constexpr int LineWidth = 1;
constexpr int DefaultColWidth = 64;
// How close to a column's right-hand line the mouse must be to drag it.
constexpr int SizingMargin = 3;
// Horizontal scroll step of the Left/Right keys and the scroll bar arrows.
constexpr int HorizontalStep = 16;

} // namespace

TStringGrid::TStringGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
    , FColWidths(5, DefaultColWidth)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view follows the scroll box only when it is let go.
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setTracking(false);
    // Every pixel of the view is painted by paintEvent.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    UpdateScrollBars();
}

int TStringGrid::RowCount() const { return FRowCount; }

void TStringGrid::SetRowCount(int value)
{
    value = std::max(value, FixedRowCount + 1);
    if (value == FRowCount)
        return;
    FRowCount = value;
    FAnchor = std::min(FAnchor, LastRow());
    const bool currentRowLost = FRow > LastRow();
    if (currentRowLost) {
        // The current row must stay in the grid whatever the handler answers.
        const int newRow = LastRow();
        bool canSelect = true;
        emit OnSelectCell(this, FCol, newRow, canSelect);
        FRow = newRow;
        FAnchor = newRow;
    }
    UpdateScrollBars();
    // A row count that only grows leaves the view where the user put it.
    if (currentRowLost)
        ScrollIntoView(FRow);
    viewport()->update();
}

int TStringGrid::ColCount() const { return static_cast<int>(FColWidths.size()); }

void TStringGrid::SetColCount(int value)
{
    value = std::max(value, FixedColCount + 1);
    FColWidths.resize(value, DefaultColWidth);
    FCol = std::min(FCol, value - 1);
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::FixedRows() const { return FixedRowCount; }
int TStringGrid::FixedCols() const { return FixedColCount; }

int TStringGrid::ColWidths(int col) const
{
    if (col < 0 || col >= ColCount())
        throw std::out_of_range("Grid index out of range");
    return FColWidths[col];
}

void TStringGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= ColCount())
        throw std::out_of_range("Grid index out of range");
    FColWidths[col] = std::max(width, 0);
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::DefaultRowHeight() const { return FDefaultRowHeight; }

void TStringGrid::SetDefaultRowHeight(int height)
{
    FDefaultRowHeight = std::max(height, 1);
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::GridLineWidth() const { return LineWidth; }

int TStringGrid::Row() const { return FRow; }

void TStringGrid::SetRow(int value)
{
    if (value < FixedRowCount || value > LastRow())
        throw std::out_of_range("Grid index out of range");
    if (value != FRow) {
        MoveCurrent(FCol, value);
        return;
    }
    // Same row: nothing to notify, but the row is still made the one
    // selected row and brought into view.
    FAnchor = FRow;
    ScrollIntoView(FRow);
    viewport()->update();
}

int TStringGrid::Col() const { return FCol; }

int TStringGrid::TopRow() const { return FTopRow; }

void TStringGrid::SetTopRow(int value)
{
    value = std::clamp(value, FixedRowCount, MaxTopRow());
    if (value == FTopRow)
        return;
    FTopRow = value;
    // Keeps the bar in step; its valueChanged lands in scrollContentsBy,
    // which finds FTopRow already set.
    verticalScrollBar()->setValue(FTopRow - FixedRowCount);
    viewport()->update();
}

int TStringGrid::VisibleRowCount() const
{
    return std::max(0, (viewport()->height() - FixedHeight()) / RowPitch());
}

TGridRect TStringGrid::Selection() const
{
    return TGridRect{FixedColCount, std::min(FRow, FAnchor), ColCount() - 1, std::max(FRow, FAnchor)};
}

QRect TStringGrid::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= FRowCount)
        return QRect();
    if (ARow >= FixedRowCount && ARow < FTopRow)
        return QRect();
    const int x = ACol < FixedColCount ? ColumnLeft(ACol)
                                       : ColumnLeft(ACol) - horizontalScrollBar()->value();
    const int y = ARow < FixedRowCount ? ARow * RowPitch() : FixedHeight() + (ARow - FTopRow) * RowPitch();
    const QRect cell(x, y, FColWidths[ACol], FDefaultRowHeight);
    // Data columns scrolled wholly under the fixed column are out of view.
    const QRect area = ACol < FixedColCount
                           ? viewport()->rect()
                           : QRect(FixedWidth(), 0, viewport()->width() - FixedWidth(), viewport()->height());
    if (!cell.adjusted(0, 0, LineWidth, LineWidth).intersects(area))
        return QRect();
    return cell;
}

QPainter* TStringGrid::Canvas() const { return FCanvas; }

void TStringGrid::Invalidate() { viewport()->update(); }

void TStringGrid::Repaint() { viewport()->repaint(); }

void TStringGrid::RenderScreen(QImage& target)
{
    // A grid that was never shown still owes its resize events, and the
    // scroll area lays out its scroll bars through a queued call, which in
    // turn resizes the viewport: settle these (a few rounds at most) so the
    // picture has the bars and rows the screen would have.
    for (int round = 0; round < 3; ++round) {
        bool settled = true;
        for (QWidget* widget : {static_cast<QWidget*>(this), viewport()}) {
            if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
                QResizeEvent resize(widget->size(), QSize());
                QCoreApplication::sendEvent(widget, &resize);
                widget->setAttribute(Qt::WA_PendingResizeEvent, false);
                settled = false;
            }
        }
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (settled)
            break;
    }
    render(&target);
}

// Geometry. Column c starts at the sum of the widths and lines before it; the
// data columns are shifted left by the horizontal scroll position and drawn
// only right of the fixed column. Data row TopRow() sits right below the
// fixed row.

int TStringGrid::RowPitch() const { return FDefaultRowHeight + LineWidth; }

int TStringGrid::ColumnLeft(int col) const
{
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += FColWidths[c] + LineWidth;
    return x;
}

int TStringGrid::FixedWidth() const { return ColumnLeft(FixedColCount); }

int TStringGrid::FixedHeight() const { return FixedRowCount * RowPitch(); }

int TStringGrid::LastRow() const { return FRowCount - 1; }

int TStringGrid::MaxTopRow() const
{
    // The top row that shows the last row at the bottom of the view.
    const int visible = std::max(1, VisibleRowCount());
    return std::max(FixedRowCount, FRowCount - visible);
}

int TStringGrid::RowAtY(int y) const
{
    if (y < 0)
        return -1;
    if (y < FixedHeight())
        return y / RowPitch();
    const int row = FTopRow + (y - FixedHeight()) / RowPitch();
    return row <= LastRow() ? row : -1;
}

int TStringGrid::ColumnAtX(int x) const
{
    if (x < 0)
        return -1;
    if (x < FixedWidth())
        return 0;
    int left = FixedWidth() - horizontalScrollBar()->value();
    for (int c = FixedColCount; c < ColCount(); ++c) {
        const int right = left + FColWidths[c] + LineWidth;
        if (x < right)
            return c;
        left = right;
    }
    return -1;
}

int TStringGrid::ColumnBoundaryAt(int x) const
{
    // The column whose right-hand line lies within SizingMargin of x, the
    // rightmost such column winning so that a zero-width column can grow.
    int found = -1;
    for (int c = 0; c < ColCount(); ++c) {
        const int left = c < FixedColCount ? ColumnLeft(c) : ColumnLeft(c) - horizontalScrollBar()->value();
        if (c >= FixedColCount && left + FColWidths[c] < FixedWidth())
            continue;
        const int line = left + FColWidths[c];
        if (x >= line - SizingMargin && x <= line + SizingMargin)
            found = c;
    }
    return found;
}

// Selection.

bool TStringGrid::MoveCurrent(int col, int row, bool keepAnchor)
{
    bool canSelect = true;
    emit OnSelectCell(this, col, row, canSelect);
    if (!canSelect)
        return false;
    // The handler may have changed the row count: stay inside the grid.
    FRow = std::clamp(row, FixedRowCount, LastRow());
    FCol = std::clamp(col, FixedColCount, ColCount() - 1);
    if (keepAnchor)
        FAnchor = std::clamp(FAnchor, FixedRowCount, LastRow());
    else
        FAnchor = FRow;
    ScrollIntoView(FRow);
    viewport()->update();
    return true;
}

void TStringGrid::MoveAnchor(int row)
{
    FAnchor = std::clamp(row, FixedRowCount, LastRow());
    ScrollIntoView(FAnchor);
    viewport()->update();
}

void TStringGrid::ScrollIntoView(int row)
{
    const int visible = std::max(1, VisibleRowCount());
    if (row < FTopRow)
        SetTopRow(row);
    else if (row >= FTopRow + visible)
        SetTopRow(row - visible + 1);
}

// Keyboard.

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    quint16 key = VirtualKeyFromQt(event->key());
    const TShiftState shift = ShiftStateFromQt(event->modifiers());
    if (key == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    emit OnKeyDown(this, key, shift);
    if (key == 0) {
        event->accept();
        return;
    }
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
        HandleKey(key, shift);
        event->accept();
        break;
    default:
        // Not the grid's: let the window see it (shortcuts and the like).
        event->ignore();
        break;
    }
}

void TStringGrid::HandleKey(quint16 key, TShiftState shift)
{
    if (key == VK_LEFT || key == VK_RIGHT) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (key == VK_LEFT ? -HorizontalStep : HorizontalStep));
        return;
    }

    // With Shift the current row moves as without, but the anchor stays, so
    // the rows between them become the selected range.
    const bool extend = shift.testFlag(ssShift);
    const int page = std::max(1, VisibleRowCount());
    int target = FRow;
    int newTop = FTopRow;
    switch (key) {
    case VK_UP: target = FRow - 1; break;
    case VK_DOWN: target = FRow + 1; break;
    case VK_PRIOR:
        target = FRow - page;
        newTop = FTopRow - page;
        break;
    case VK_NEXT:
        target = FRow + page;
        newTop = FTopRow + page;
        break;
    case VK_HOME: target = FixedRowCount; break;
    case VK_END: target = LastRow(); break;
    default: return;
    }
    target = std::clamp(target, FixedRowCount, LastRow());

    if (target != FRow) {
        // The page keys move the view with the row, as far as it can go.
        const int oldTop = FTopRow;
        SetTopRow(newTop);
        if (!MoveCurrent(FCol, target, extend))
            SetTopRow(oldTop);
    } else if (!extend && FAnchor != FRow) {
        // No move, but a plain key collapses a range to the current row.
        FAnchor = FRow;
        viewport()->update();
    }
}

// Mouse.

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (pos.y() < FixedHeight()) {
        FSizingCol = ColumnBoundaryAt(pos.x());
        return;
    }
    const int row = RowAtY(pos.y());
    const int col = ColumnAtX(pos.x());
    if (row < FixedRowCount || col < FixedColCount)
        return;
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        MoveAnchor(row);
        return;
    }
    FSelecting = MoveCurrent(col, row);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (FSizingCol >= 0) {
        const int left = FSizingCol < FixedColCount ? ColumnLeft(FSizingCol)
                                                    : ColumnLeft(FSizingCol) - horizontalScrollBar()->value();
        SetColWidths(FSizingCol, pos.x() - left);
        return;
    }
    if (FSelecting && event->buttons().testFlag(Qt::LeftButton)) {
        // Dragging past the top or bottom edge scrolls a row at a time.
        if (pos.y() < FixedHeight()) {
            SetTopRow(FTopRow - 1);
            MoveAnchor(FTopRow);
        } else if (pos.y() >= viewport()->height()) {
            const int visible = std::max(1, VisibleRowCount());
            SetTopRow(FTopRow + 1);
            MoveAnchor(std::min(FTopRow + visible - 1, LastRow()));
        } else {
            const int row = RowAtY(pos.y());
            MoveAnchor(row >= FixedRowCount ? row : LastRow());
        }
        return;
    }
    const bool overLine = pos.y() < FixedHeight() && ColumnBoundaryAt(pos.x()) >= 0;
    viewport()->setCursor(overLine ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FSelecting = false;
        FSizingCol = -1;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it already selected; a double click selects nothing more.
    event->accept();
}

void TStringGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Scrolling.

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TStringGrid::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // Rows scroll as whole rows: repaint from the bars' positions instead of
    // moving pixels.
    FTopRow = std::clamp(verticalScrollBar()->value() + FixedRowCount, FixedRowCount, MaxTopRow());
    viewport()->update();
}

void TStringGrid::UpdateScrollBars()
{
    QScrollBar* vbar = verticalScrollBar();
    const int visible = std::max(1, VisibleRowCount());
    FTopRow = std::clamp(FTopRow, FixedRowCount, MaxTopRow());
    vbar->setRange(0, MaxTopRow() - FixedRowCount);
    vbar->setPageStep(visible);
    vbar->setSingleStep(1);
    vbar->setValue(FTopRow - FixedRowCount);

    QScrollBar* hbar = horizontalScrollBar();
    const int dataWidth = ColumnLeft(ColCount()) - FixedWidth();
    const int room = std::max(0, viewport()->width() - FixedWidth());
    hbar->setRange(0, std::max(0, dataWidth - room));
    hbar->setPageStep(std::max(1, room));
    hbar->setSingleStep(HorizontalStep);
}

// Painting.

void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const QPalette& pal = palette();
    painter.fillRect(dirty, pal.color(QPalette::Base));

    const int viewHeight = viewport()->height();
    const int lastVisibleRow = std::min(LastRow(), FTopRow + (viewHeight - FixedHeight()) / RowPitch());
    const QRect fixedArea(0, 0, FixedWidth(), viewHeight);
    const QRect dataArea(FixedWidth(), 0, std::max(0, viewport()->width() - FixedWidth()), viewHeight);

    // A handler's error cannot be shown while the backing store is being
    // painted: its report waits until the paint is over.
    const TDeferredErrorReports deferReports;
    // The canvas is handed out only while cells are painted, even when a
    // handler throws.
    struct CanvasScope {
        QPainter*& Canvas;
        ~CanvasScope() { Canvas = nullptr; }
    } scope{FCanvas};
    FCanvas = &painter;
    // Fixed corner, heading row, number column, data area; each row by row
    // from the top and each row from left to right.
    for (int row = 0; row < FixedRowCount; ++row)
        for (int col = 0; col < FixedColCount; ++col)
            PaintCell(painter, col, row, fixedArea.intersected(dirty));
    for (int row = 0; row < FixedRowCount; ++row)
        for (int col = FixedColCount; col < ColCount(); ++col)
            PaintCell(painter, col, row, dataArea.intersected(dirty));
    for (int row = FTopRow; row <= lastVisibleRow; ++row)
        for (int col = 0; col < FixedColCount; ++col)
            PaintCell(painter, col, row, fixedArea.intersected(dirty));
    for (int row = FTopRow; row <= lastVisibleRow; ++row)
        for (int col = FixedColCount; col < ColCount(); ++col)
            PaintCell(painter, col, row, dataArea.intersected(dirty));
    FCanvas = nullptr;

    if (hasFocus())
        PaintFocusFrame(painter, dataArea);
}

void TStringGrid::PaintFocusFrame(QPainter& painter, const QRect& dataArea)
{
    // A dotted frame around the current row's data cells, cut to the view.
    const int top = CellRect(0, FRow).top();
    if (FRow < FTopRow || top >= viewport()->height())
        return;
    const int left = ColumnLeft(FixedColCount) - horizontalScrollBar()->value();
    const int right = ColumnLeft(ColCount()) - horizontalScrollBar()->value() - LineWidth;
    painter.setClipRect(dataArea);
    painter.setBrush(Qt::NoBrush);
    QPen pen(palette().color(QPalette::HighlightedText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(QRect(left, top, right - left - 1, FDefaultRowHeight - 1));
}

void TStringGrid::PaintCell(QPainter& painter, int col, int row, const QRect& clip)
{
    const QRect rect = CellRect(col, row);
    if (rect.isEmpty() || !rect.adjusted(0, 0, LineWidth, LineWidth).intersects(clip))
        return;

    const QPalette& pal = palette();
    const bool fixed = col < FixedColCount || row < FixedRowCount;
    TGridDrawState state;
    QColor background;
    QColor text = pal.color(QPalette::WindowText);
    if (fixed) {
        state |= gdFixed;
        background = pal.color(QPalette::Button);
    } else if (row >= std::min(FRow, FAnchor) && row <= std::max(FRow, FAnchor)) {
        state |= gdSelected;
        background = pal.color(QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    } else {
        background = pal.color(QPalette::Base);
    }
    if (!fixed && row == FRow && col == FCol && hasFocus())
        state |= gdFocused;

    painter.setClipRect(clip);
    // The grid line right of the cell and the one below it.
    const QColor line = pal.color(fixed ? QPalette::Dark : QPalette::Midlight);
    painter.fillRect(QRect(rect.right() + 1, rect.top(), LineWidth, rect.height() + LineWidth), line);
    painter.fillRect(QRect(rect.left(), rect.bottom() + 1, rect.width(), LineWidth), line);
    painter.fillRect(rect, background);

    // The canvas as the handler gets it: the grid's font and this cell's colours.
    painter.setFont(font());
    painter.setBrush(background);
    painter.setPen(text);
    emit OnDrawCell(this, col, row, rect, state);
}
