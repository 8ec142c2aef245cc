// Qt's own texts in Simplified Chinese whatever the locale, with the numbers,
// sizes and dates Qt writes in the same Chinese; English where the
// translations are missing.
#include <QFile>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "BrowserFixture.h"
#include "QtChineseTexts.h"
#include "QtTestRegistry.h"
#include "TButton.h"
#include "VIPU.h"

namespace {

// The OK and Cancel texts of a fresh message box show which translation Qt is using at that
// moment.
QStringList ButtonTexts()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text()};
}

// The program's open dialog, shown at the folder of `path` until its list
// holds the file's row.
class ShownDialog {
public:
    // Shows the form's own file dialog at the file's folder, then waits up to 250 × 20 ms = 5 s
    // for the size column to fill; it stops early when Ready fails, because Text would then use
    // null pointers.
    explicit ShownDialog(const QString& path)
        : FPath(path)
    {
        FDialog = FForm.FileDialog();
        FDialog->setDirectory(QFileInfo(path).absolutePath());
        FDialog->show();
        // The model and the list are found inside the dialog by type and object name; either one
        // may be missing, which Ready reports.
        FFiles = FDialog->findChild<QFileSystemModel*>();
        List = FDialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The model reads the folder on a thread of its own.
        for (int tries = 0; tries < 250 && Ready() && Text(1).isEmpty(); ++tries)
            QTest::qWait(20);
    }

    // Callers check this before Text, which dereferences both pointers.
    bool Ready() const { return FFiles != nullptr && List != nullptr; }

    // The file's row in `column` as the list shows it.
    QString Text(int column) const
    {
        // The dialog may place a proxy between the file model and the list, so the source index is
        // mapped before reading what the list shows.
        QModelIndex index = FFiles->index(FPath, column);
        if (auto* proxy = FDialog->proxyModel())
            index = proxy->mapFromSource(index);
        return List->model()->data(index).toString();
    }

    QTreeView* List = nullptr;

private:
    QString FPath;
    // Members are built in declaration order, so FForm already exists when the constructor body
    // takes its dialog.
    TForm1 FForm;
    QFileDialog* FDialog = nullptr;
    QFileSystemModel* FFiles = nullptr;
};

} // namespace

class QtChineseTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // In this order: an installed translation stays for the process.
    void missingTranslationsLeaveEnglish();
    void qtsTranslationsGiveChinese();
    void fileDialogWritesSizesTypesAndDatesInChinese();
    void statusTextKeepsItsForm();

private:
    QTemporaryDir FDir;
    QString FSample;
};

// The default locale is forced to US English so the first slot sees English before any translation
// is installed; the 100-byte sample makes the size column read exactly 100 bytes.
void QtChineseTextsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    FSample = FDir.filePath(QStringLiteral("sample.dat"));
    QFile file(FSample);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(100, 'x')), qint64(100));
}

void QtChineseTextsTest::missingTranslationsLeaveEnglish()
{
    QTemporaryDir empty;
    // Install returns false both for an empty folder and for a folder that does not exist.
    QVERIFY(!QtChineseTexts::Install(*qApp, empty.path()));
    QVERIFY(!QtChineseTexts::Install(*qApp, empty.filePath(QStringLiteral("no such folder"))));
    QCOMPARE(ButtonTexts(), (QStringList{"OK", "Cancel"}));
    // A failed install leaves the default locale English.
    QCOMPARE(QLocale().language(), QLocale::English);
    ShownDialog dialog(FSample);
    QVERIFY(dialog.Ready());
    QCOMPARE(dialog.Text(1), QStringLiteral("100 bytes"));
}

void QtChineseTextsTest::qtsTranslationsGiveChinese()
{
    // On failure the message names Qt's translations folder.
    QVERIFY2(QtChineseTexts::Install(*qApp),
             qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCOMPARE(ButtonTexts(), (QStringList{"确定", "取消"}));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* nameLabel = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    QVERIFY(nameLabel != nullptr);
    // The file-name label may no longer contain the English word, whatever Chinese wording the
    // translation uses.
    QVERIFY2(!nameLabel->text().contains(QLatin1String("name"), Qt::CaseInsensitive),
             qPrintable(nameLabel->text()));
}

void QtChineseTextsTest::fileDialogWritesSizesTypesAndDatesInChinese()
{
    // This slot depends on the previous slot's install having switched the default locale to
    // Chinese, China.
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().territory(), QLocale::China);
    ShownDialog dialog(FSample);
    QVERIFY(dialog.Ready());
    QCOMPARE(dialog.Text(1), QStringLiteral("100 字节"));
    // The type column may not hold any run of two or more Latin letters, so an English type word
    // fails the check.
    QVERIFY2(!dialog.Text(2).contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))),
             qPrintable(dialog.Text(2)));
    const QDateTime modified = QFileInfo(FSample).lastModified();
    // The date has to match Qt's short Chinese format for the file's modification time.
    QCOMPARE(dialog.Text(3), QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));

    // Each column is wide enough for its text, and all four lie within the
    // list as it opens.
    QHeaderView* header = dialog.List->header();
    const QFontMetrics metrics(dialog.List->font());
    for (int column = 0; column < 4; ++column) {
        // Widths are measured with the list's font; each section must become strictly wider than
        // its text (QTRY waits for the header to resize) and must end inside the viewport.
        const int textWidth = metrics.horizontalAdvance(dialog.Text(column));
        QTRY_VERIFY2(header->sectionSize(column) > textWidth,
                 qPrintable(QStringLiteral("column %1: %2 for \"%3\"")
                                .arg(column)
                                .arg(header->sectionSize(column))
                                .arg(dialog.Text(column))));
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <=
                     dialog.List->viewport()->width(),
                 qPrintable(QStringLiteral("column %1 ends past the list").arg(column)));
    }
}

void QtChineseTextsTest::statusTextKeepsItsForm()
{
    TForm1 form;
    ModalCatcher catcher;  // no database: nothing found
    form.Edit1->setText(QStringLiteral("1.2.3.4"));
    // Button2Click is called directly on a form with no database; the status text must still read
    // the timing with a whole number of milliseconds and nothing after it.
    form.Button2Click(form.Button2);
    QVERIFY2(QRegularExpression(QStringLiteral("^查询耗时: \\d+毫秒$")).match(form.StatusText->text()).hasMatch(),
             qPrintable(form.StatusText->text()));
}

QTTEST_REGISTER(QtChineseTextsTest)
#include "QtChineseTextsTest.moc"
