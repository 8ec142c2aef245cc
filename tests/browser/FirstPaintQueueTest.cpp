// Work that waits for a window's first paint: not before it, in the order
// given, queued when the window has already painted, and dropped with its
// context.
#include <QWidget>
#include <QtTest>

#include "BrowserFixture.h"
#include "DesktopIntegration.h"
#include "FirstPaintQueue.h"
#include "QtTestRegistry.h"
#include "TStringGrid.h"
#include "VIPU.h"

class FirstPaintQueueTest : public QObject {
    Q_OBJECT

private slots:
    void workWaitsForThePaintAndKeepsItsOrder();
    void workAfterThePaintIsQueued();
    void workGoesWithItsContext();
    void fileFromTheCommandLineWaitsForTheFirstPaint();
};

void FirstPaintQueueTest::workWaitsForThePaintAndKeepsItsOrder()
{
    QWidget window;
    window.resize(200, 100);
    QStringList done;
    FirstPaintQueue::Of(&window)->Then(&window, [&] { done << "first"; });
    FirstPaintQueue::Of(&window)->Then(&window, [&] { done << "second"; });
    // Of gives the same queue every time for the same window.
    QCOMPARE(FirstPaintQueue::Of(&window), FirstPaintQueue::Of(&window));
    QCoreApplication::processEvents();
    QTest::qWait(20);
    // While the window is hidden, neither processing events nor waiting 20 ms runs the work.
    QVERIFY(done.isEmpty());
    QVERIFY(!FirstPaintQueue::Of(&window)->Painted());

    window.show();
    // Once the window is shown, both items run, in the order Then received them.
    QTRY_COMPARE(done, (QStringList{"first", "second"}));
    QVERIFY(FirstPaintQueue::Of(&window)->Painted());
}

void FirstPaintQueueTest::workAfterThePaintIsQueued()
{
    QWidget window;
    window.show();
    QTRY_VERIFY(FirstPaintQueue::Of(&window)->Painted());
    bool done = false;
    // Work added after the first paint is still deferred to the event loop.
    FirstPaintQueue::Of(&window)->Then(&window, [&] { done = true; });
    QVERIFY(!done);  // not inside the call
    QTRY_VERIFY(done);
}

void FirstPaintQueueTest::workGoesWithItsContext()
{
    QWidget window;
    bool done = false;
    auto* context = new QObject;
    FirstPaintQueue::Of(&window)->Then(context, [&] { done = true; });
    // Deleting the context before the paint drops its work, though the window itself lives on.
    delete context;
    window.show();
    QTRY_VERIFY(FirstPaintQueue::Of(&window)->Painted());
    // Gives dropped work 50 ms in which it could still have run.
    QTest::qWait(50);
    QVERIFY(!done);
}

void FirstPaintQueueTest::fileFromTheCommandLineWaitsForTheFirstPaint()
{
    TestFiles files;
    TForm1 form;
    auto* desktop = new DesktopIntegration(&form);
    desktop->OpenAtStart(files.Database({Rec(Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "示例区域", "示例网络"),
                                         Rec(Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), "另一区域", "example.net"),
                                         Rec(Ip(3, 0, 0, 0), Ip(3, 0, 0, 255), "示例区域", "示例网络")}));
    QTest::qWait(50);
    // After 50 ms the hidden form still shows only the empty grid's 2 rows, so the open waits for
    // the first paint.
    QCOMPARE(form.Grid->RowCount(), 2);
    QVERIFY(form.OP == nullptr);  // the open dialog waits too

    form.show();
    // Three records plus the heading row make 4 rows once the form has painted.
    QTRY_COMPARE(form.Grid->RowCount(), 4);
    QTRY_VERIFY(form.OP != nullptr);
}

QTTEST_REGISTER(FirstPaintQueueTest)
#include "FirstPaintQueueTest.moc"
