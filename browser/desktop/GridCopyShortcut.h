// Ctrl+C (the platform's copy keys) in the grid.
#pragma once

#include <QShortcut>

// Fires while the grid has the focus, and only then: in a line edit the same
// keys copy its selected text as usual.
class GridCopyShortcut : public QShortcut {
    Q_OBJECT

public:
    explicit GridCopyShortcut(QWidget* grid);
};
