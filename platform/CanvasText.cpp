/*
 * Measures and draws text in the painter's current font, placing it by its line box's top-left
 * corner.
 */
#include "CanvasText.h"

#include <QFontMetrics>
#include <QPainter>

int TextWidth(const QPainter& canvas, const QString& text)
{
    return QFontMetrics(canvas.font()).horizontalAdvance(text);
}

int TextHeight(const QPainter& canvas, const QString& /*text*/)
{
    return QFontMetrics(canvas.font()).height();
}

void TextRect(QPainter& canvas, const QRect& rect, int x, int y, const QString& text)
{
    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    canvas.fillRect(rect, canvas.brush());
    // drawText expects a baseline: with ascent 12 and y 5, the text is drawn at 17.
    const int ascent = QFontMetrics(canvas.font()).ascent();
    canvas.drawText(x, y + ascent, text);
    canvas.restore();
}
