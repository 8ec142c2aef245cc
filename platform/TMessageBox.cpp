#include "TMessageBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

// The title bar's icon and buttons (menu, shade, minimise, maximise, close),
// the label's padding and the frame, each about as wide as the bar is high.
constexpr int TitleBarCells = 8;

} // namespace

int TMessageBox::TitleBarWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int barHeight = metrics.height() + 4;
    return metrics.horizontalAdvance(title) + TitleBarCells * barHeight;
}

bool TMessageBox::event(QEvent* event)
{
    // Before Qt's handling, which fixes the box's size as it shows.
    if (event->type() == QEvent::Show)
        MakeRoomForTitle();
    return QMessageBox::event(event);
}

void TMessageBox::MakeRoomForTitle()
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid == nullptr)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = TitleBarWidth(windowTitle(), font()) - margins.left() - margins.right();
    bool laidOut = false;
    for (int i = 0; i < grid->count() && !laidOut; ++i)
        laidOut = grid->itemAt(i) == FTitleRoom;
    if (!laidOut) {
        // Laid over the first row, so that the box grows no taller.
        FTitleRoom = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        grid->addItem(FTitleRoom, 0, 0, 1, qMax(1, grid->columnCount()));
    } else {
        FTitleRoom->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        grid->invalidate();
    }
}
