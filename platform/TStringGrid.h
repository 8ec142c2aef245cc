#pragma once

#include <QAbstractScrollArea>
#include <QFlags>
#include <QRect>
#include <QVector>

#include "VirtualKey.h"

class QImage;
class QPainter;

// The state of a cell handed to OnDrawCell.
enum TGridDrawStateFlag : unsigned {
    gdSelected = 0x1, // a data cell of a selected row
    gdFocused = 0x2,  // the current cell while the grid has the keyboard focus
    gdFixed = 0x4,    // a cell of the fixed row or the fixed column
};
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// A range of cells: columns Left..Right and rows Top..Bottom, all inclusive.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// An owner-drawn grid of rows and columns that stores no cell content: every
// cell is drawn by the OnDrawCell handler at the moment it is painted, so the
// grid costs the same with ten rows or ten million, and only the visible cells
// are ever painted.
//
// One fixed row (the headings, row 0) and one fixed column (column 0). Data
// rows are selected as whole rows (their data cells, never the fixed cell): a
// click selects one row and makes it current; Shift+click and dragging
// extend a range from the current row, which stays current. The keyboard
// moves the current row with the arrow keys, Page Up/Down and Home/End (with
// or without Ctrl); with Shift held the other end of the range stays where it
// was, so the rows in between are selected. Left/Right scroll sideways; Tab
// leaves the grid. The scroll bars appear as needed and move the view when their scroll
// box is released, not while it is dragged. Column widths can be dragged at
// the lines between the headings. Every row is DefaultRowHeight() pixels high
// and every cell is followed by a one-pixel grid line to its right and below.
//
// Notifications are Qt signals; those with reference arguments (CanSelect,
// Key) must be connected directly (the default between objects of one thread,
// never Qt::QueuedConnection), since the grid reads the reference back after
// the emit.
class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // Number of rows, the fixed row included. Never below 2 (the fixed row
    // and one data row). When it shrinks below the current row, the current
    // row moves to the last row, firing OnSelectCell.
    int RowCount() const;
    void SetRowCount(int value);

    // Number of columns, the fixed column included. Never below 2.
    int ColCount() const;
    void SetColCount(int value);

    int FixedRows() const; // always 1
    int FixedCols() const; // always 1

    // Width of a column in pixels, without its grid line. New columns are 64.
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);

    // Height of every row in pixels, without its grid line; 24 at start.
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);

    int GridLineWidth() const; // always 1

    // The current row, a data row (1 .. RowCount() - 1). Setting it selects
    // that one row and scrolls it into view; OnSelectCell fires first when
    // the row differs from the current one (not when it is the same). A row
    // outside the data rows throws std::out_of_range, which the dispatch
    // reports.
    int Row() const;
    void SetRow(int value);

    // The current column: 1 at start, then the data column last clicked.
    int Col() const;

    // The first data row shown below the fixed row, and how many data rows
    // fit wholly in the view.
    int TopRow() const;
    void SetTopRow(int value);
    int VisibleRowCount() const;

    // The selected range: rows between the current row and the other end of
    // the range, columns 1 .. ColCount() - 1.
    TGridRect Selection() const;

    // The rectangle of a cell in viewport coordinates (right and bottom are
    // the exclusive edges Rect.left() + width() and top() + height(); the grid
    // lines are outside it), or an empty QRect when no part of the cell is in
    // view.
    QRect CellRect(int ACol, int ARow) const;

    // The painter of the cell being painted, valid only inside OnDrawCell
    // (null otherwise). For the cell it holds the grid's font, the cell's
    // background colour as brush and its text colour as pen, and clips to the
    // visible part of the grid's cell area. CanvasText.h measures and draws
    // text on it.
    QPainter* Canvas() const;

    // Marks the whole grid for repainting at the next paint cycle.
    void Invalidate();
    // Repaints the whole grid at once.
    void Repaint();

    // Paints the grid as it would show on screen into target (sized to the
    // grid), also while the grid is hidden. For measurements and tests.
    void RenderScreen(QImage& target);

signals:
    // Fired for each painted cell after the grid's own painting (background
    // fill in the cell's colours), fixed corner first, then the heading row,
    // the number column and the data area, each row by row from the top and
    // each row from left to right. Rect is the cell's rectangle as CellRect.
    void OnDrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State);

    // Fired before the grid makes a data cell current: a click on a data cell
    // without Shift (also on the current row), a keyboard move to another
    // row (with or without Shift), SetRow with a different row, and RowCount
    // shrinking below the current row. Never for Shift+click or dragging. A
    // handler that sets CanSelect to false keeps the current cell (except
    // when the row count shrank: the current row must stay inside the grid).
    void OnSelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);

    // Fired for every key press the grid receives, before its own handling.
    // Key is the virtual-key code (VirtualKey.h); a handler that sets it to 0
    // suppresses the grid's handling, one that changes it has the grid handle
    // the new key. Keys without a virtual-key code are not reported. Tab
    // moves the focus on before it reaches the grid.
    void OnKeyDown(QObject* Sender, quint16& Key, TShiftState Shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int RowPitch() const;
    int ColumnLeft(int col) const;
    int FixedWidth() const;
    int FixedHeight() const;
    int LastRow() const;
    int MaxTopRow() const;
    int RowAtY(int y) const;
    int ColumnAtX(int x) const;
    int ColumnBoundaryAt(int x) const;
    // Makes a cell current after OnSelectCell agrees and scrolls its row into
    // view; the range collapses to that row unless keepAnchor.
    bool MoveCurrent(int col, int row, bool keepAnchor = false);
    void MoveAnchor(int row);
    void ScrollIntoView(int row);
    void HandleKey(quint16 key, TShiftState shift);
    void UpdateScrollBars();
    void PaintCell(QPainter& painter, int col, int row, const QRect& clip);
    void PaintFocusFrame(QPainter& painter, const QRect& dataArea);

    int FRowCount = 5;
    QVector<int> FColWidths;
    int FDefaultRowHeight = 24;
    int FRow = 1;
    int FCol = 1;
    int FAnchor = 1;
    int FTopRow = 1;
    QPainter* FCanvas = nullptr;

    bool FSelecting = false;
    int FSizingCol = -1;
};
