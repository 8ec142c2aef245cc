#include "TApplication.h"

#include <QApplication>
#include <QString>

#include "TMessageBox.h"

namespace {

// Set while a report's box is open: a handler run from inside that box's
// event loop may fail again, and stacking boxes then never ends.
bool reportOpen = false;
// How many TDeferredErrorReports are alive, and whether a report waits for
// the event loop.
int deferDepth = 0;
bool reportQueued = false;

void ShowReport(const QString& message)
{
    if (reportOpen)
        return;
    if (deferDepth > 0) {
        if (reportQueued)
            return;
        reportQueued = true;
        QMetaObject::invokeMethod(
            qApp,
            [message] {
                reportQueued = false;
                ShowReport(message);
            },
            Qt::QueuedConnection);
        return;
    }
    reportOpen = true;
    TMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QString::fromLatin1(ErrorReportObjectName));
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    reportOpen = false;
}

} // namespace

TDeferredErrorReports::TDeferredErrorReports()
{
    ++deferDepth;
}

TDeferredErrorReports::~TDeferredErrorReports()
{
    --deferDepth;
}

void ShowException(const std::exception& error)
{
    ShowReport(QString::fromLocal8Bit(error.what()));
}

void ShowUnknownException()
{
    ShowReport(QStringLiteral("Unknown error"));
}
