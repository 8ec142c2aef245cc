#pragma once

#include <QRect>
#include <QString>

class QPainter;

// Text operations on a painter, measured and placed the way the platform's
// canvas does it: a text is positioned by the top-left corner of its line box
// (not by its baseline), in the painter's current font.

// Width of text in the painter's font, in pixels.
int TextWidth(const QPainter& canvas, const QString& text);

// Height of a line of text in the painter's font (ascent plus descent).
int TextHeight(const QPainter& canvas, const QString& text);

// Fills rect with the painter's brush, then draws text with the painter's pen
// with its line box's top-left corner at (x, y), cut off at the edges of rect.
// The painter's clipping is restored afterwards.
void TextRect(QPainter& canvas, const QRect& rect, int x, int y, const QString& text);
