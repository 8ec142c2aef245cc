#pragma once

#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVector>

#include "TStringGrid.h"

// Listens to a grid's notifications and writes them down in the order they
// come, as short texts ("select 2,5", "key 28", "draw 0,0"), so that tests
// can compare the sequence. It can also answer them: refuse a selection,
// swallow or replace a key.
class GridRecorder : public QObject {
    Q_OBJECT

public:
    struct DrawnCell {
        int Col;
        int Row;
        QRect Rect;
        TGridDrawState State;
        bool CanvasValid;
        QColor Brush;
    };

    explicit GridRecorder(TStringGrid* grid);

    QStringList Events;
    QVector<DrawnCell> Drawn;

    bool AllowSelect = true;
    quint16 SwallowKey = 0;

    QStringList Selections() const;
    void Clear();

public slots:
    void SelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);
    void KeyDown(QObject* Sender, quint16& Key, TShiftState Shift);
    void DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State);

private:
    TStringGrid* FGrid;
};
