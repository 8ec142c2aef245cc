#include "BrowserFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

#include "GbkText.h"
#include "VIPU.h"

void WindowTest::init()
{
    NextSearchRow = 1;
    FForm = new TForm1;
    PrepareWindow();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm));
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm));
    QGuiApplication::clipboard()->setText(ClipboardBefore);
}

void WindowTest::cleanup()
{
    delete FForm;
    FForm = nullptr;
}

std::string Gbk(const char* utf8)
{
    return ToGbk(QString::fromUtf8(utf8), nullptr).toStdString();
}

uint32_t Ip(int a, int b, int c, int d)
{
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

qqwry::WriterRecord Rec(uint32_t startIp, uint32_t endIp, const char* region, const char* org)
{
    qqwry::WriterRecord record;
    record.StartIP = startIp;
    record.EndIP = endIp;
    record.Region = Gbk(region);
    record.Org = Gbk(org);
    return record;
}

std::vector<qqwry::WriterRecord> Numbered(int count)
{
    std::vector<qqwry::WriterRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back(Rec(Ip(10, i, 0, 0), Ip(10, i, 255, 255), "地区", "单位"));
    return records;
}

QString TestFiles::Database(const std::vector<qqwry::WriterRecord>& records, const QString& name)
{
    return Raw(qqwry::BuildDatabase(records), name);
}

QString TestFiles::Raw(const std::string& bytes, const QString& name)
{
    const QString path = FDir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        qFatal("cannot write the test file %s", qPrintable(path));
    return path;
}

ModalCatcher::ModalCatcher(std::function<QString()> statusText)
    : FStatusText(std::move(statusText))
{
    connect(&FTimer, &QTimer::timeout, this, &ModalCatcher::Poll);
    FTimer.start(10);
}

void ModalCatcher::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        SeenBox seen;
        seen.ObjectName = box->objectName();
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.ButtonCount = int(box->buttons().size());
        seen.Width = box->width();
        seen.Font = box->font();
        if (FStatusText)
            seen.StatusWhenShown = FStatusText();
        Boxes.push_back(seen);
        box->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++FileDialogs;
        // A dialog that keeps coming back refused the answer: give up on it.
        if (OnFileDialog && FileDialogs <= 3)
            OnFileDialog(dialog);
        else
            dialog->reject();
    }
}

void ChooseFile(QFileDialog* dialog, const QString& path)
{
    // Typed as a user would: selectFile() leaves the name field alone while
    // it has the focus.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
        dialog->reject();
        return;
    }
    // A user's typing deselects the file an earlier opening left selected in
    // the list, but only while the field has the focus, which a window that
    // is not active cannot give it. The dialog answers with the list's
    // selection before the typed name, so clear it as the typing would.
    for (auto* view : dialog->findChildren<QAbstractItemView*>())
        view->clearSelection();
    name->setText(path);
    // Through the base, where accept() is public; the dialog's own check runs.
    static_cast<QDialog*>(dialog)->accept();
}

// The fixture's meta-object in this file, so that the program's own moc
// file stays empty instead of reading Qt's headers once more.
#include "moc_BrowserFixture.cpp"
