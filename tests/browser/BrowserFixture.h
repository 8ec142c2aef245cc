// Helpers for driving the real main window: a new window for each test,
// test databases written by our writer, modal boxes and the open dialog
// answered from a timer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QFont>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include "QQWryWriter.h"

class QFileDialog;
class TForm1;

// The base of the tests that drive one main window: before each test
// function a new window, with the search back at the first row, shown and
// active, and the clipboard holding ClipboardBefore; after it, the window
// deleted. A test class that has more to do before the window shows
// overrides PrepareWindow(); one with more to do once it is active has its
// own init() call WindowTest::init() first.
class WindowTest : public QObject {
    Q_OBJECT

protected slots:
    void init();
    void cleanup();

protected:
    virtual void PrepareWindow() {}

    // What no copy in the tests writes.
    static inline const QString ClipboardBefore = QStringLiteral("clipboard before");

    TForm1* FForm = nullptr;
};

// GBK bytes of a text written in UTF-8 in the test source.
std::string Gbk(const char* utf8);

// A numeric address, first octet most significant.
uint32_t Ip(int a, int b, int c, int d);

// One record for the writer, texts given in UTF-8.
qqwry::WriterRecord Rec(uint32_t startIp, uint32_t endIp, const char* region, const char* org);

// `count` records, record i + 1 covering 10.i.0.0/16, all with the texts
// "地区" and "单位".
std::vector<qqwry::WriterRecord> Numbered(int count);

// Database files in a temporary folder that goes with the object.
class TestFiles {
public:
    // Writes the database of `records` under `name` and returns its path.
    QString Database(const std::vector<qqwry::WriterRecord>& records,
                     const QString& name = QStringLiteral("test.dat"));
    // Writes `bytes` as they are.
    QString Raw(const std::string& bytes, const QString& name);
    QString Dir() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

// What a modal message box showed.
struct SeenBox {
    QString ObjectName;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int ButtonCount = 0;
    int Width = 0;       // as shown, after any widening
    QFont Font;
    QString StatusWhenShown;  // the main window's status text at that moment
};

// Watches for modal widgets while it lives: message boxes are recorded and
// closed with their OK button, the file dialog is handed to OnFileDialog (or
// cancelled when none is set).
class ModalCatcher : public QObject {
    Q_OBJECT

public:
    explicit ModalCatcher(std::function<QString()> statusText = {});

    std::vector<SeenBox> Boxes;
    int FileDialogs = 0;
    std::function<void(QFileDialog*)> OnFileDialog;

private slots:
    void Poll();

private:
    QTimer FTimer;
    std::function<QString()> FStatusText;
};

// Answers the file dialog by choosing `path` and accepting.
void ChooseFile(QFileDialog* dialog, const QString& path);
