/*
 * Checks that Guarded and GuardedFrom let a Qt connection call a member handler with the signal's
 * arguments, references included, and turn any exception into an application-modal critical box
 * titled with the application name, after which later signals are handled as usual. Emitter
 * supplies the signals and Handlers the handlers that answer or throw. Each failing case calls
 * ReadAndCloseNextBox before the emit, so a timer reads and dismisses the box that opens inside
 * the emit and the emit can return. It also checks that Application_MessageBox maps each icon and
 * returns IDOK.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <stdexcept>

#include "MessageBox.h"
#include "QtTestRegistry.h"
#include "TApplication.h"

// A sender with the kinds of signals the main window connects: plain
// arguments, a reference the handler answers through, and a click.
class Emitter : public QObject {
    Q_OBJECT

signals:
    void Notify(QObject* Sender, int Value, bool& CanSelect);
    void Clicked(bool checked);
};

// A window's handlers: one that answers, ones that fail.
class Handlers : public QObject {
    Q_OBJECT

public:
    // Sets CanSelect so the test can see that the reference reached the emitter's own variable.
    void Answer(QObject* Sender, int Value, bool& CanSelect)
    {
        LastSender = Sender;
        LastValue = Value;
        CanSelect = false;
    }
    void FailWithPath(QObject* /*Sender*/, int /*Value*/, bool& /*CanSelect*/)
    {
        // Counted before the throw, so a test can tell the handler ran again even when no new box
        // appears.
        ++Calls;
        // The path as the library echoes it: in the system's 8-bit encoding
        // (UTF-8 on Linux, the code page, 936 in China, on Windows).
        throw std::runtime_error("Cannot open file " +
                                 QFile::encodeName(QStringLiteral("/tmp/数据.dat")).toStdString());
    }
    void ClickFails(QObject* Sender)
    {
        LastSender = Sender;
        ++Calls;
        throw std::invalid_argument("click failed");
    }
    // An int rather than a std::exception, so the report has no what() text to show; the test asks
    // only for some text.
    void ThrowsNonStandard(QObject* /*Sender*/) { throw 42; }

    QObject* LastSender = nullptr;
    int LastValue = 0;
    int Calls = 0;
};

// File scope only: the window's tests have a SeenBox of their own, and on
// Windows these files link into one program with theirs.
namespace {

// What a modal box showed, read while it was open.
struct SeenBox {
    QString ObjectName;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int ButtonCount = 0;
    bool OkButton = false;
    bool AppModal = false;
};

// Reads the next modal box as soon as it opens, runs whileOpen, then presses
// its button. Returns what was seen through *seen.
void ReadAndCloseNextBox(SeenBox* seen, std::function<void()> whileOpen = {})
{
    // The box opens inside a modal loop that emit blocks on, so nothing after the emit runs until
    // it closes; a timer armed beforehand still fires in that loop. Every 10 ms it checks for a
    // modal box and deletes itself once it finds one.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, whileOpen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        seen->ObjectName = box->objectName();
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        seen->Icon = box->icon();
        seen->ButtonCount = static_cast<int>(box->buttons().size());
        seen->OkButton = box->button(QMessageBox::Ok) != nullptr;
        seen->AppModal = box->windowModality() == Qt::ApplicationModal;
        // Runs while the box is still open, so a test can act during the report.
        if (whileOpen)
            whileOpen();
        // Pressing the button ends the box's modal loop, which lets the blocked emit return; the
        // tests check that the box has one button.
        box->buttons().first()->click();
    });
    poll->start();
}

} // namespace

class DispatchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("DispatchTest")); }
    void forwardsArgumentsAndReferences();
    void exceptionShowsCriticalBoxAndProgramGoesOn();
    void guardedFromPassesSenderAndCatches();
    void nonStandardExceptionIsReportedToo();
    void reportIsNotStackedOnAnOpenReport();
    void messageBoxShowsIconCaptionAndText_data();
    void messageBoxShowsIconCaptionAndText();
};

void DispatchTest::forwardsArgumentsAndReferences()
{
    Emitter emitter;
    Handlers handlers;
    // &handlers as context ties the connection to the handlers' lifetime; the wrapper receives all
    // three arguments unchanged.
    QObject::connect(&emitter, &Emitter::Notify, &handlers, Guarded(&handlers, &Handlers::Answer));
    bool canSelect = true;
    emit emitter.Notify(&emitter, 7, canSelect);
    QCOMPARE(handlers.LastSender, &emitter);
    QCOMPARE(handlers.LastValue, 7);
    QCOMPARE(canSelect, false);
}

void DispatchTest::exceptionShowsCriticalBoxAndProgramGoesOn()
{
    Emitter emitter;
    Handlers handlers;
    QObject::connect(&emitter, &Emitter::Notify, &handlers, Guarded(&handlers, &Handlers::FailWithPath));

    SeenBox seen;
    ReadAndCloseNextBox(&seen);
    bool canSelect = true;
    emit emitter.Notify(&emitter, 1, canSelect); // returns once the box is closed
    QCOMPARE(handlers.Calls, 1);
    QCOMPARE(seen.ObjectName, QString::fromLatin1(ErrorReportObjectName));
    QCOMPARE(seen.Title, QStringLiteral("DispatchTest"));
    QCOMPARE(seen.Text, QStringLiteral("Cannot open file /tmp/数据.dat"));
    QCOMPARE(seen.Icon, QMessageBox::Critical);
    QCOMPARE(seen.ButtonCount, 1);
    QVERIFY(seen.OkButton);
    QVERIFY(seen.AppModal);
    // Once the button is pressed no modal widget remains, so the report closed rather than
    // lingering.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The next event is handled as usual.
    SeenBox second;
    // A second failure must open a fresh report, showing the first failure left the guard working.
    ReadAndCloseNextBox(&second);
    emit emitter.Notify(&emitter, 2, canSelect);
    QCOMPARE(handlers.Calls, 2);
    QCOMPARE(second.ObjectName, QString::fromLatin1(ErrorReportObjectName));
}

void DispatchTest::guardedFromPassesSenderAndCatches()
{
    Emitter emitter;
    Handlers handlers;
    QObject::connect(&emitter, &Emitter::Clicked, &handlers,
                     GuardedFrom(&handlers, &Handlers::ClickFails, &emitter));
    SeenBox seen;
    ReadAndCloseNextBox(&seen);
    emit emitter.Clicked(false);
    QCOMPARE(handlers.LastSender, &emitter);
    QCOMPARE(seen.Text, QStringLiteral("click failed"));
    QCOMPARE(seen.Icon, QMessageBox::Critical);
}

void DispatchTest::nonStandardExceptionIsReportedToo()
{
    Emitter emitter;
    Handlers handlers;
    QObject::connect(&emitter, &Emitter::Clicked, &handlers,
                     GuardedFrom(&handlers, &Handlers::ThrowsNonStandard, &emitter));
    SeenBox seen;
    ReadAndCloseNextBox(&seen);
    emit emitter.Clicked(false);
    QCOMPARE(seen.ObjectName, QString::fromLatin1(ErrorReportObjectName));
    QCOMPARE(seen.Icon, QMessageBox::Critical);
    QVERIFY(!seen.Text.isEmpty());
}

void DispatchTest::reportIsNotStackedOnAnOpenReport()
{
    Emitter emitter;
    Handlers handlers;
    QObject::connect(&emitter, &Emitter::Clicked, &handlers,
                     GuardedFrom(&handlers, &Handlers::ClickFails, &emitter));
    SeenBox seen;
    QWidget* openBox = nullptr;
    QWidget* boxAfterSecondFailure = nullptr;
    // The second emit happens while the first report is open: the handler runs again (Calls
    // becomes 2), yet the active modal widget must stay the same box, so no second report is
    // stacked on it.
    ReadAndCloseNextBox(&seen, [&] {
        openBox = QApplication::activeModalWidget();
        emit emitter.Clicked(false); // fails again while the report is open
        boxAfterSecondFailure = QApplication::activeModalWidget();
    });
    emit emitter.Clicked(false);
    QCOMPARE(handlers.Calls, 2);
    QVERIFY(openBox != nullptr);
    QCOMPARE(boxAfterSecondFailure, openBox);
    // After the first box closes nothing is left open, so the second failure left no hidden box
    // behind.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void DispatchTest::messageBoxShowsIconCaptionAndText_data()
{
    QTest::addColumn<TMessageBoxIcon>("icon");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::newRow("no icon") << TMessageBoxIcon::None << QMessageBox::NoIcon;
    QTest::newRow("warning") << TMessageBoxIcon::Warning << QMessageBox::Warning;
    QTest::newRow("critical") << TMessageBoxIcon::Critical << QMessageBox::Critical;
}

void DispatchTest::messageBoxShowsIconCaptionAndText()
{
    QFETCH(TMessageBoxIcon, icon);
    QFETCH(QMessageBox::Icon, qtIcon);
    SeenBox seen;
    ReadAndCloseNextBox(&seen);
    // Null parent; the timer presses OK, so the call returns IDOK.
    const int answer = Application_MessageBox(nullptr, QStringLiteral("没有更多符合条件的记录!"),
                                              QStringLiteral("抱歉"), icon);
    QCOMPARE(answer, IDOK);
    QCOMPARE(seen.ObjectName, QString::fromLatin1(MessageBoxObjectName));
    QCOMPARE(seen.Title, QStringLiteral("抱歉"));
    QCOMPARE(seen.Text, QStringLiteral("没有更多符合条件的记录!"));
    QCOMPARE(seen.Icon, qtIcon);
    QCOMPARE(seen.ButtonCount, 1);
    QVERIFY(seen.OkButton);
    QVERIFY(seen.AppModal);
}

QTTEST_REGISTER(DispatchTest)
#include "DispatchTest.moc"
