// Where the fields and the dots go, for the fonts and sizes that matter.

#include <QImage>
#include <QTest>

#include "FieldLayout.h"
#include "IPEdit.h"
#include "IPFieldEdit.h"
#include "QtTestRegistry.h"

namespace {

// Fixes the family as well as the size, so that the pixel figures below depend only on the point
// size and the screen's dpi, not on the system's default font.
QFont PointFont(int points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(points);
    return font;
}

// Field i's rectangle relative to the control's client area.
QRect ClientGeometry(const TIPEdit& edit, int i)
{
    // Subtracting the client area's top-left removes the border: with the default 2-pixel border a
    // field at (28, 5) in the control comes out at (26, 3).
    return edit.Field(i)->geometry().translated(-edit.ClientRect().topLeft());
}

// Tests every pixel of `area`, right and bottom columns included since QRect's right() and
// bottom() are inclusive, and stops at the first one that differs from `background`; an empty
// rectangle has no pixels and gives false.
bool HasInk(const QImage& image, const QRect& area, const QColor& background)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void Computes_data();
    void Computes();
    void EightPointFontInDefaultSize();
    void TwelvePointFontOverflows();
    void BorderlessControlShiftsFields();
    void FollowsFontAndSizeChanges();
    void NoLayoutWithoutParent();
    void DotsArePaintedInTheGaps();
    void InnerBorderMovesOnlyTheDots();
};

void LayoutTest::Computes_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Each row's width fits four fields and three gaps into the client area, which is 4 pixels
    // narrower than the control.
    QTest::addColumn<QList<int>>("expected");  // size, gap, height, top, left
    // 8 pt: fields of 24 with gaps of 2 take 4·24 + 3·2 = 102 of the 154-pixel client width, so
    // left is (154 − 102) / 2 = 26; height is 11 + 2 = 13, and top is (22 − 13 − 4) / 2 + 1 = 3.
    QTest::newRow("8 pt") << 8 << -11 << 158 << 22 << QList<int>{24, 2, 13, 3, 26};
    // Swapping the signs of points and pixels leaves every figure as in the row above.
    QTest::newRow("signs ignored") << -8 << 11 << 158 << 22 << QList<int>{24, 2, 13, 3, 26};
    // 4·36 + 3·4 = 156 is wider than the 154-pixel client width, so left becomes (154 − 156) / 2 =
    // −1, and top is (22 − 18 − 4) / 2 + 1 = 1.
    QTest::newRow("12 pt") << 12 << -16 << 158 << 22 << QList<int>{36, 4, 18, 1, -1};
    // Divisions truncate toward zero, also below zero.
    QTest::newRow("too large") << 20 << -27 << 158 << 22 << QList<int>{60, 6, 29, -4, -52};
    // 4·27 + 3·3 = 117 of a 156-pixel client width leaves 39, so left is 19 and the odd pixel is
    // dropped; top is (23 − 14 − 4) / 2 + 1 = 3.
    QTest::newRow("odd remainder") << 9 << -12 << 160 << 23 << QList<int>{27, 3, 14, 3, 19};
}

void LayoutTest::Computes()
{
    QFETCH(int, points);
    QFETCH(int, pixels);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<int>, expected);
    const TFieldLayout layout = ComputeFieldLayout(points, pixels, width, height);
    // One list comparison, so a failure prints all five figures at once.
    QCOMPARE((QList<int>{layout.Size, layout.Gap, layout.Height, layout.Top, layout.Left}), expected);
}

void LayoutTest::EightPointFontInDefaultSize()
{
    QWidget container;
    TIPEdit edit(&container);
    edit.setFont(PointFont(8));
    // The point-to-pixel conversion depends on dpi; at 96 dpi 8 pt is 8·96/72 ≈ 10.7, which rounds
    // to the 11 pixels checked below.
    if (edit.logicalDpiY() != 96)
        QSKIP("the expected figures are for 96 dpi");
    QCOMPARE(edit.size(), QSize(158, 22));
    QCOMPARE(edit.FontPixels(), 11);
    // The border takes 2 pixels on each side: 158 − 4 = 154 and 22 − 4 = 18.
    QCOMPARE(edit.ClientRect(), QRect(2, 2, 154, 18));
    for (int i = 0; i < TIPEdit::FieldCount; ++i)
        QCOMPARE(ClientGeometry(edit, i), QRect(26 + 26 * i, 3, 24, 13));
    const QPoint client = edit.ClientRect().topLeft();
    // Each dot starts at the right edge of the field before it: 26 + 24 = 50, then 26 pixels
    // further for each following dot.
    QCOMPARE(edit.DotPosition(0) - client, QPoint(50, 3));
    QCOMPARE(edit.DotPosition(1) - client, QPoint(76, 3));
    QCOMPARE(edit.DotPosition(2) - client, QPoint(102, 3));
}

void LayoutTest::TwelvePointFontOverflows()
{
    QWidget container;
    TIPEdit edit(&container);
    edit.setFont(PointFont(12));
    if (edit.logicalDpiY() != 96)
        QSKIP("the expected figures are for 96 dpi");
    // Field 0 starts one pixel left of the client area, and field 3 runs from 119 to 155, past the
    // 154-pixel client width.
    QCOMPARE(ClientGeometry(edit, 0), QRect(-1, 1, 36, 18));
    QCOMPARE(ClientGeometry(edit, 3), QRect(-1 + 3 * 40, 1, 36, 18));
}

void LayoutTest::BorderlessControlShiftsFields()
{
    QWidget container;
    TIPEdit bordered(&container);
    TIPEdit borderless(&container);
    bordered.setFont(PointFont(8));
    borderless.setFont(PointFont(8));
    borderless.setProperty("BorderStyle", QVariant::fromValue(TIPEdit::bsNone));

    QCOMPARE(borderless.ClientRect(), borderless.rect());
    for (int i = 0; i < TIPEdit::FieldCount; ++i) {
        // Without the 2-pixel border the whole layout moves up and left by 2, while its position
        // inside the client area stays the same.
        QCOMPARE(borderless.Field(i)->geometry(), bordered.Field(i)->geometry().translated(-2, -2));
        QCOMPARE(ClientGeometry(borderless, i), ClientGeometry(bordered, i));
    }
    QCOMPARE(borderless.DotPosition(0), bordered.DotPosition(0) - QPoint(2, 2));
}

void LayoutTest::FollowsFontAndSizeChanges()
{
    QWidget container;
    // Set before the control is created, so the control takes the container's font instead of one
    // set on it directly.
    container.setFont(PointFont(8));
    TIPEdit edit(&container);
    const int pixels = edit.FontPixels();
    // A hidden widget gets its resize event only when shown.
    container.show();

    edit.resize(200, 30);
    // The client width of 196 leaves (196 − 102) / 2 = 47 on the left; with 11 pixels, top is (30
    // − 13 − 4) / 2 + 1 = 7.
    QCOMPARE(ClientGeometry(edit, 0), QRect(47, (30 - (pixels + 2) - 4) / 2 + 1, 24, pixels + 2));

    // The control follows its parent's font.
    container.setFont(PointFont(12));
    // 36 = 3 × 12, the field size for a 12 pt font.
    QCOMPARE(edit.Field(0)->width(), 36);
    QCOMPARE(edit.Field(0)->font().pointSize(), 12);
}

void LayoutTest::NoLayoutWithoutParent()
{
    QWidget container;
    // Left without a parent at first; once it is reparented, the container owns it and deletes it.
    auto* edit = new TIPEdit;
    const QRect before = edit->Field(1)->geometry();
    edit->setFont(PointFont(8));
    edit->resize(300, 40);
    // Neither the font change nor the resize moved the field while the control had no parent.
    QCOMPARE(edit->Field(1)->geometry(), before);

    // Once it has a parent, it is laid out.
    edit->setParent(&container);
    QCOMPARE(ClientGeometry(*edit, 1).width(), 24);
}

void LayoutTest::DotsArePaintedInTheGaps()
{
    QWidget container;
    TIPEdit edit(&container);
    edit.setFont(PointFont(8));
    // Fields painted in the same white as the background, so any pixel that is not white in a gap
    // comes from a dot.
    edit.SetColor(Qt::white);
    const QImage image = edit.grab().toImage();
    const TFieldLayout layout = edit.CurrentLayout();
    // In the grabbed image's coordinates, so the client area's offset is added to the layout's
    // top.
    const int top = edit.ClientRect().top() + layout.Top;
    const QColor background(Qt::white);

    for (int dot = 0; dot < TIPEdit::FieldCount - 1; ++dot) {
        const QRect gap(edit.DotPosition(dot).x(), top, layout.Gap, layout.Height);
        QVERIFY2(HasInk(image, gap, background), qPrintable(QStringLiteral("dot %1").arg(dot)));
    }
    // No dot after the last field.
    const int afterLast = edit.Field(3)->geometry().right() + 1;
    QVERIFY(!HasInk(image, QRect(afterLast, top, layout.Gap, layout.Height), background));
    // The fields take the control's colour.
    QCOMPARE(edit.Field(2)->palette().color(QPalette::Base), QColor(Qt::white));
}

void LayoutTest::InnerBorderMovesOnlyTheDots()
{
    QWidget container;
    TIPEdit edit(&container);
    edit.setFont(PointFont(8));
    const QRect field = edit.Field(0)->geometry();
    const QPoint dot = edit.DotPosition(0);
    // The inner border widens the space the dots are drawn in, by 2 pixels here, and leaves the
    // fields where they were.
    edit.setProperty("BorderWidth", 2);
    QCOMPARE(edit.Field(0)->geometry(), field);
    QCOMPARE(edit.DotPosition(0), dot + QPoint(2, 0));
}

QTTEST_REGISTER(LayoutTest)
#include "LayoutTest.moc"
