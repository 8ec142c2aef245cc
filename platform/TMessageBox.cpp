#include "TMessageBox.h"

#include <QFontMetrics>

namespace {

// The title bar's icon and buttons (menu, shade, minimise, maximise, close)
// and the label's padding, each about as wide as the bar is high.
constexpr int TitleBarCells = 7;

} // namespace

int TMessageBox::TitleBarWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int barHeight = metrics.height() + 4;
    return metrics.horizontalAdvance(title) + TitleBarCells * barHeight;
}

void TMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    const int needed = TitleBarWidth(windowTitle(), font());
    if (width() < needed)
        setFixedWidth(needed);
}
