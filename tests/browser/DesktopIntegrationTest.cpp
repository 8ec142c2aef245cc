// A database opened from the command line or by dropping its file, and
// Ctrl+C in the grid, wired as the program wires them.
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include "BrowserFixture.h"
#include "DesktopIntegration.h"
#include "MessageBox.h"
#include "QtTestRegistry.h"
#include "TApplication.h"
#include "VIPU.h"
#include "norrith.h"

namespace {

// Builds drag data as a file manager would: anything with a scheme is taken as a URL as it stands,
// and every other path becomes a local file URL; the caller owns the returned object.
QMimeData* FilesData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    // File managers offer the names as text too, which a line edit would take.
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

// Drags `data` over `target` and drops it, as the window system would;
// returns whether the target took the drop.
bool DropOn(QWidget* target, const QMimeData* data)
{
    const QPoint at(5, 5);
    // All three actions are offered, as a file manager would offer them; a target that refuses the
    // enter event gets no drop, as in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class DesktopIntegrationTest : public WindowTest {
    Q_OBJECT

private slots:
    void fileFromTheCommandLineOpensOnceTheLoopRuns();
    void fileFromTheCommandLineThatIsNoDatabase();
    void fileFromTheCommandLineThatIsMissing();
    void dropOpensTheFirstLocalFile_data();
    void dropOpensTheFirstLocalFile();
    void dropsWithoutALocalFileAreLeftAlone();
    void ctrlCInTheGridCopiesTheCurrentRow();
    void ctrlCElsewhereIsTheControlsOwn();

private:
    void PrepareWindow() override;

    TestFiles FFiles;
    DesktopIntegration* FDesktop = nullptr;
};

// As the program does: the desktop wired to the window before it shows.
void DesktopIntegrationTest::PrepareWindow()
{
    // Set again for each window the fixture prepares; the cases reach the open and copy paths
    // through it.
    FDesktop = new DesktopIntegration(FForm);
}

void DesktopIntegrationTest::fileFromTheCommandLineOpensOnceTheLoopRuns()
{
    // Numbered(12) gives twelve records, so the grid goes from the empty window's 2 rows to 12
    // plus the heading row, 13.
    const QString path = FFiles.Database(Numbered(12), QStringLiteral("start.dat"));
    ModalCatcher catcher;
    FDesktop->OpenAtStart(path);
    QCOMPARE(FForm->Grid->RowCount(), 2);  // not inside the call
    // QTRY_COMPARE keeps the event loop running, which is what lets the queued open happen.
    QTRY_COMPARE(FForm->Grid->RowCount(), 13);
    QCOMPARE(GetIPCount(), 12);
    // A good file opens with no message box and no file dialog.
    QVERIFY(catcher.Boxes.empty());
    QCOMPARE(catcher.FileDialogs, 0);
}

void DesktopIntegrationTest::fileFromTheCommandLineThatIsNoDatabase()
{
    // Twelve identical bytes make a file that is no database.
    const QString bad = FFiles.Raw(std::string(12, '\x7f'), QStringLiteral("broken.dat"));
    ModalCatcher catcher;
    FDesktop->OpenAtStart(bad);
    QTRY_COMPARE(catcher.Boxes.size(), std::size_t(1));
    QCOMPARE(catcher.Boxes[0].ObjectName, QString::fromLatin1(MessageBoxObjectName));
    // The title and text are the program's own Chinese warning, with the path after a line break.
    QCOMPARE(catcher.Boxes[0].Title, QStringLiteral("抱歉"));
    QCOMPARE(catcher.Boxes[0].Text, QStringLiteral("不是有效的纯真IP数据库文件:\n") + bad);
    QCOMPARE(catcher.Boxes[0].Icon, QMessageBox::Warning);
}

void DesktopIntegrationTest::fileFromTheCommandLineThatIsMissing()
{
    const QString missing = FFiles.Dir() + QStringLiteral("/missing.dat");
    ModalCatcher catcher;
    FDesktop->OpenAtStart(missing);
    QTRY_COMPARE(catcher.Boxes.size(), std::size_t(1));
    // A missing file is reported through the error report, not the message box, and the window
    // stays shown.
    QCOMPARE(catcher.Boxes[0].ObjectName, QString::fromLatin1(ErrorReportObjectName));
    QCOMPARE(catcher.Boxes[0].Text, QStringLiteral("Cannot open file ") + missing);
    QVERIFY(FForm->isVisible());
}

void DesktopIntegrationTest::dropOpensTheFirstLocalFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("files");
    QTest::newRow("one file on the grid") << "Grid" << 1;
    QTest::newRow("three files on the window") << "Form1" << 3;
    // Edit1 takes text drops, so this row checks that a file drop is not pasted there as text.
    QTest::newRow("on Edit1, which takes text drops") << "Edit1" << 1;
    QTest::newRow("on the status bar") << "StatusBar1" << 2;
}

void DesktopIntegrationTest::dropOpensTheFirstLocalFile()
{
    QFETCH(QString, target);
    QFETCH(int, files);
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << FFiles.Database(Numbered(7 + i), QStringLiteral("drop%1.dat").arg(i));
    // A web address ahead of them is no file to open.
    paths.prepend(QStringLiteral("https://example.net/other.dat"));
    QWidget* widget = target == QLatin1String("Form1") ? FForm : FForm->findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    // This text must survive the drop, proving the drop's text form was not pasted into Edit1.
    FForm->Edit1->setText(QStringLiteral("1.2.3.4"));

    ModalCatcher catcher;
    // DropOn only borrows the data, so the test keeps ownership here.
    std::unique_ptr<QMimeData> data(FilesData(paths));
    QVERIFY(DropOn(widget, data.get()));
    QTRY_COMPARE(FForm->Grid->RowCount(), 8);
    QCOMPARE(GetIPCount(), 7);
    QVERIFY(catcher.Boxes.empty());
    QCOMPARE(FForm->Edit1->text(), QStringLiteral("1.2.3.4"));
}

void DesktopIntegrationTest::dropsWithoutALocalFileAreLeftAlone()
{
    const int rows = FForm->Grid->RowCount();
    std::unique_ptr<QMimeData> web(FilesData({QStringLiteral("https://example.net/a.dat")}));
    // A drop that offers only a web address is refused at the enter event.
    QVERIFY(!DropOn(FForm->Grid, web.get()));

    // Text still drops into Edit1 as it always did.
    QMimeData text;
    text.setText(QStringLiteral("10.0.0.1"));
    QVERIFY(DropOn(FForm->Edit1, &text));
    QCOMPARE(FForm->Edit1->text(), QStringLiteral("10.0.0.1"));
    // Gives a queued open 50 ms to run; the row count must still be unchanged afterwards.
    QTest::qWait(50);
    QCOMPARE(FForm->Grid->RowCount(), rows);
}

void DesktopIntegrationTest::ctrlCInTheGridCopiesTheCurrentRow()
{
    FDesktop->OpenAtStart(FFiles.Database({
        Rec(Ip(1, 2, 3, 0), Ip(1, 2, 3, 255), "北京市", "示例网络"),
        Rec(Ip(10, 0, 0, 1), Ip(10, 0, 0, 1), "上海市", ""),
    }));
    // Two records plus the heading row make 3 rows.
    QTRY_COMPARE(FForm->Grid->RowCount(), 3);
    FForm->Grid->setFocus();
    FForm->Grid->SetRow(2);
    QTest::keyClick(FForm->Grid, Qt::Key_C, Qt::ControlModifier);
    // Row 2 is the second record: a single address shown once, then the region, then a trailing
    // tab for the empty organization.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10.0.0.1\t上海市\t"));
    // The same round trip as the copy button: through the hidden Edit2.
    QCOMPARE(FForm->Edit2->text(), QStringLiteral("10.0.0.1\t上海市\t"));
    QVERIFY(FForm->Edit2->isHidden());
    QCOMPARE(FForm->Grid->Row(), 2);

    FForm->Grid->SetRow(1);
    QTest::keyClick(FForm->Grid, Qt::Key_Insert, Qt::ControlModifier);
    // Ctrl+Insert copies as well, and a range shows as "start - end".
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1.2.3.0 - 1.2.3.255\t北京市\t示例网络"));
}

void DesktopIntegrationTest::ctrlCElsewhereIsTheControlsOwn()
{
    FDesktop->OpenAtStart(FFiles.Database(Numbered(3)));
    QTRY_COMPARE(FForm->Grid->RowCount(), 4);
    FForm->Edit1->setFocus();
    FForm->Edit1->setText(QStringLiteral("地区"));
    FForm->Edit1->selectAll();
    QTest::keyClick(FForm->Edit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("地区"));
    // Edit2 stays empty, which shows that the grid's copy path was not taken.
    QVERIFY(FForm->Edit2->text().isEmpty());

    // The copy button's focus is no grid either.
    QGuiApplication::clipboard()->setText(ClipboardBefore);
    FForm->outButton->setFocus();
    QTest::keyClick(FForm->outButton, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), ClipboardBefore);
}

QTTEST_REGISTER(DesktopIntegrationTest)
#include "DesktopIntegrationTest.moc"
