// Opening a database through the File menu's dialog, and copying the current
// row to the clipboard.
#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "BrowserFixture.h"
#include "MessageBox.h"
#include "QtTestRegistry.h"
#include "TApplication.h"
#include "VIPU.h"
#include "norrith.h"

// Drives the main window's open command and its copy button against database files written by
// TestFiles, then checks the loaded record count, the grid's row count and current row, the search
// start NextSearchRow, and every message box raised meanwhile. Open is the shared path: it arms a
// ModalCatcher that answers the file dialog with a chosen path, triggers N2, checks that exactly
// one dialog appeared and returns the boxes caught. The first slot has to run while the process
// has loaded nothing, because a loaded database stays for the later slots. The grid always has one
// row more than the database has records, the first being the heading, so 30 records give 31 rows.
class OpenCopyTest : public WindowTest {
    Q_OBJECT

private slots:
    // First, while the process has never loaded a database.
    void copyBeforeAnyDatabaseCopiesNothing();

    void openThroughTheDialog();
    void openAPathWithChineseCharacters();
    void cancellingChangesNothing();
    void invalidFileIsReportedAndTheOldDatabaseStays();
    void missingFileReachesTheErrorReport();
    void fewerRowsMoveTheCurrentRow();
    void typedPathLeavesNoCompleterOverTheGrid();

    void copyLine_data();
    void copyLine();

private:
    // Opens `path` through N2 and its dialog; returns the boxes shown.
    std::vector<SeenBox> Open(const QString& path);

    // Writes the database files these slots open, either from records through Database or as plain
    // bytes through Raw.
    TestFiles FFiles;
};

std::vector<SeenBox> OpenCopyTest::Open(const QString& path)
{
    // The catcher lives across the whole trigger, so it handles the modal dialog and any box the
    // load raises while N2 runs.
    ModalCatcher catcher;
    catcher.OnFileDialog = [path](QFileDialog* dialog) { ChooseFile(dialog, path); };
    FForm->N2->trigger();
    // QCOMPARE expands to a bare return on failure, which cannot compile in a function returning a
    // vector; the lambda gives it a void function to leave, and the failure is still recorded.
    [&] { QCOMPARE(catcher.FileDialogs, 1); }();
    return catcher.Boxes;
}

void OpenCopyTest::copyBeforeAnyDatabaseCopiesNothing()
{
    // With no records loaded there is no row to copy, so the clipboard keeps ClipboardBefore and
    // Edit2 stays empty.
    QCOMPARE(GetIPCount(), 0);
    FForm->outButton->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), ClipboardBefore);
    QVERIFY(FForm->Edit2->text().isEmpty());
}

void OpenCopyTest::openThroughTheDialog()
{
    const QString path = FFiles.Database(Numbered(30), QStringLiteral("thirty.dat"));
    // The current row and the search start are set beforehand so the checks below can show that a
    // load with enough rows leaves both as they were.
    FForm->Grid->SetRow(1);
    NextSearchRow = 7;
    QVERIFY(Open(path).empty());
    QCOMPARE(GetIPCount(), 30);
    // 30 records plus the heading row give 31 grid rows.
    QCOMPARE(FForm->Grid->RowCount(), 31);
    QCOMPARE(FForm->Grid->Row(), 1);
    QCOMPARE(NextSearchRow, 7);  // opening does not restart the search
    QVERIFY(FForm->StatusText->text().isEmpty());
}

void OpenCopyTest::openAPathWithChineseCharacters()
{
    // A file name outside Latin-1 has to survive the way from the dialog to the loader.
    const QString path = FFiles.Database(Numbered(4), QStringLiteral("地址数据库.dat"));
    QVERIFY(Open(path).empty());
    QCOMPARE(GetIPCount(), 4);
    QCOMPARE(FForm->Grid->RowCount(), 5);
}

void OpenCopyTest::cancellingChangesNothing()
{
    QVERIFY(Open(FFiles.Database(Numbered(6))).empty());
    FForm->Grid->SetRow(5);

    // No OnFileDialog handler is set, so the dialog is cancelled; the loaded six records, the 7
    // rows and current row 5 must all stay.
    ModalCatcher catcher;  // cancels
    FForm->N2->trigger();
    QCOMPARE(catcher.FileDialogs, 1);
    QVERIFY(catcher.Boxes.empty());
    QCOMPARE(GetIPCount(), 6);
    QCOMPARE(FForm->Grid->RowCount(), 7);
    QCOMPARE(FForm->Grid->Row(), 5);
}

void OpenCopyTest::invalidFileIsReportedAndTheOldDatabaseStays()
{
    QVERIFY(Open(FFiles.Database(Numbered(5))).empty());
    // Twelve identical bytes written raw make a file the loader has to reject.
    const QString bad = FFiles.Raw(std::string(12, '\x7f'), QStringLiteral("broken.dat"));

    const std::vector<SeenBox> boxes = Open(bad);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].ObjectName, QString::fromLatin1(MessageBoxObjectName));
    QCOMPARE(boxes[0].Title, QStringLiteral("抱歉"));
    // The warning names the file with native separators, so on Windows the path shows backslashes.
    QCOMPARE(boxes[0].Text, QStringLiteral("不是有效的纯真IP数据库文件:\n") + QDir::toNativeSeparators(bad));
    QCOMPARE(boxes[0].Icon, QMessageBox::Warning);
    QCOMPARE(boxes[0].ButtonCount, 1);

    // The failed load leaves the earlier five-record database in place: the count, the rows and
    // the line copied from row 2 all still come from it.
    QCOMPARE(GetIPCount(), 5);
    QCOMPARE(FForm->Grid->RowCount(), 6);
    FForm->Grid->SetRow(2);
    FForm->outButton->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10.1.0.0 - 10.1.255.255\t地区\t单位"));
}

void OpenCopyTest::missingFileReachesTheErrorReport()
{
    QVERIFY(Open(FFiles.Database(Numbered(3))).empty());
    // The file goes away between the dialog's own check and the load.
    const QString path = FFiles.Database(Numbered(9), QStringLiteral("vanishing.dat"));
    // Removing the file inside fileSelected deletes it after the dialog has accepted it but before
    // the program reads it, so the load itself fails and the error report comes up instead of the
    // invalid-file warning.
    connect(FForm->FileDialog(), &QFileDialog::fileSelected, this, [](const QString& file) { QFile::remove(file); });

    const std::vector<SeenBox> boxes = Open(path);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].ObjectName, QString::fromLatin1(ErrorReportObjectName));
    // Unlike the invalid-file warning, this text carries the path as given, without native
    // separators.
    QCOMPARE(boxes[0].Text, QStringLiteral("Cannot open file ") + path);
    QCOMPARE(boxes[0].Icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].ButtonCount, 1);
    QCOMPARE(GetIPCount(), 3);
    QCOMPARE(FForm->Grid->RowCount(), 4);
    // The failure does not end the program: the window is still shown.
    QVERIFY(FForm->isVisible());  // the program goes on
}

void OpenCopyTest::fewerRowsMoveTheCurrentRow()
{
    QVERIFY(Open(FFiles.Database(Numbered(20), QStringLiteral("twenty.dat"))).empty());
    // Row 15 and start 12 both lie past the 9 rows that the eight-record file gives.
    FForm->Grid->SetRow(15);
    NextSearchRow = 12;
    QVERIFY(Open(FFiles.Database(Numbered(8), QStringLiteral("eight.dat"))).empty());
    QCOMPARE(FForm->Grid->RowCount(), 9);
    // The current row is pulled to the last row, 9 rows minus 1 = 8.
    QCOMPARE(FForm->Grid->Row(), 8);
    // The move was a select-cell notification: row 8 lies above the start.
    QCOMPARE(NextSearchRow, 8);
}

// Keys as the user's keyboard gives them: to an open popup before the focus.
static void Press(Qt::Key key)
{
    // A popup such as a completer list takes the keys before the focus widget does, so it is tried
    // first.
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr)
        target = QApplication::focusWidget();
    // QVERIFY returns from this void helper on failure, so no key is ever sent to a null target.
    QVERIFY(target != nullptr);
    QTest::keyClick(target, key);
}

void OpenCopyTest::typedPathLeavesNoCompleterOverTheGrid()
{
    // Twice: the kept dialog still suggests names the second time.
    for (int records : {5, 6}) {
        const QString path =
            FFiles.Database(Numbered(records), QStringLiteral("typed%1.dat").arg(records));
        // Each round starts from the grid in the active window, so the checks afterwards can tell
        // whether focus came back to it.
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm));
        FForm->Grid->setFocus();

        ModalCatcher catcher;
        bool suggested = false;
        // The handler types the path one key at a time into whatever has focus, so the dialog's
        // completer sees each character the way a user's typing gives it.
        catcher.OnFileDialog = [&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            // The name field gets focus only after the dialog shows; keys typed before that would
            // go elsewhere.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
            name->clear();
            for (QChar c : path)
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            // The file system model answers from its own thread: the
            // suggestion comes a moment after the typing.
            suggested = QTest::qWaitFor(
                [name] { return name->completer() != nullptr && name->completer()->popup()->isVisible(); },
                5000);
            // Return goes to the completer popup if one is open, otherwise to the name field, and
            // accepts the typed path.
            Press(Qt::Key_Return);
        };
        // Ctrl+O is sent to the grid rather than triggering N2 directly, so the shortcut path is
        // exercised.
        QTest::keyClick(FForm->Grid, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(catcher.FileDialogs, 1);
        QVERIFY(catcher.Boxes.empty());
        QCOMPARE(GetIPCount(), records);
        // The completer must have shown its popup in both rounds.
        QVERIFY(suggested);

        // Nothing of the dialog stays over the window, now or once its
        // folder has finished loading, and the keys go to the grid.
        QTest::qWait(600);
        // No popup may remain open after the dialog has closed.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        // Every other top-level widget, the dialog and any completer list included, must be
        // hidden; the failure message names its class.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(top == FForm || !top->isVisible(), qPrintable(top->metaObject()->className()));
        // The offscreen platform gives no window the activation back by itself.
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FForm->Grid));
        // Down moving the grid from row 1 to row 2 shows that keys reach the grid and not a
        // leftover popup.
        FForm->Grid->SetRow(1);
        Press(Qt::Key_Down);
        QCOMPARE(FForm->Grid->Row(), 2);
    }
}

void OpenCopyTest::copyLine_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line");
    QTest::newRow("range") << 1 << "1.2.3.0 - 1.2.3.255\t北京市\t电信";
    // Equal ends copy as one address, and an empty organisation still leaves the trailing tab.
    QTest::newRow("one address") << 2 << "10.0.0.1\t上海市\t";
    // When both ends are 0 the address text is empty; a record that starts at 0 but ends
    // elsewhere, as in the next row, still shows its range.
    QTest::newRow("both ends 0") << 3 << "\t\t联通";
    QTest::newRow("starts at 0") << 4 << "0.0.0.0 - 0.0.0.9\tA\tB";
}

void OpenCopyTest::copyLine()
{
    QFETCH(int, row);
    QFETCH(QString, line);
    // The records go straight to Database, so grid row N shows record N.
    QVERIFY(Open(FFiles.Database({
                Rec(Ip(1, 2, 3, 0), Ip(1, 2, 3, 255), "北京市", "电信"),
                Rec(Ip(10, 0, 0, 1), Ip(10, 0, 0, 1), "上海市", ""),
                Rec(0, 0, "", "联通"),
                Rec(0, Ip(0, 0, 0, 9), "A", "B"),
            })).empty());
    FForm->Grid->SetRow(row);
    FForm->outButton->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
    // Edit2 receives the copied line as well, but it stays hidden.
    QCOMPARE(FForm->Edit2->text(), line);
    QVERIFY(FForm->Edit2->isHidden());
}

QTTEST_REGISTER(OpenCopyTest)
#include "OpenCopyTest.moc"
