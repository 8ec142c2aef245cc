/*
 * The platform's copy keys on the grid, firing only while the grid itself has the focus.
 */
#include "GridCopyShortcut.h"

#include <QWidget>

GridCopyShortcut::GridCopyShortcut(QWidget* grid)
    : QShortcut(QKeySequence::Copy, grid)
{
    setObjectName(QStringLiteral("GridCopyShortcut"));
    setContext(Qt::WidgetShortcut);
}
