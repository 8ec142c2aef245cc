// The main window on a screen smaller than its stored size: its first size is
// cut to the screen's available area and its frame lies inside that area.
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "QtTestRegistry.h"
#include "VIPU.h"

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void firstSizeIsCutToTheScreen();
};

void SmallScreenTest::firstSizeIsCutToTheScreen()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect room = form.screen()->availableGeometry();
    QVERIFY2(room.width() < 818 + 4, "the screen is expected to be narrower than the window");

    QTRY_VERIFY2(room.contains(form.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                .arg(form.frameGeometry().x())
                                .arg(form.frameGeometry().y())
                                .arg(form.frameGeometry().width())
                                .arg(form.frameGeometry().height())));
    const QSize frame = form.frameGeometry().size() - form.size();
    QCOMPARE(form.width(), room.width() - frame.width());
    QCOMPARE(form.NormalSize(), form.size());
    QCOMPARE(form.minimumSize(), form.size());
    // The grid still fills the client area below the search row.
    QCOMPARE(form.Grid->width(), form.width());
    QCOMPARE(form.outButton->x() + 110 + 25, form.width());
}

QTTEST_REGISTER(SmallScreenTest)
#include "SmallScreenTest.moc"
