/*
 * Filters drag and drop events on a window and on its drop-taking controls. It accepts any drag
 * that carries a local file and emits that file's path on the drop itself.
 */
#include "FileDropLoader.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDropLoader::FileDropLoader(QWidget* window)
    : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    // Controls of other windows (the file dialog's) keep their own drops.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // The children are looked up once, here, so a control made later gets no filter.
        if (control->acceptDrops() && control->window() == window)
            control->installEventFilter(this);
    }
}

QString FileDropLoader::FirstLocalFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return QString();
}

bool FileDropLoader::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);

    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = FirstLocalFile(drop->mimeData());
    // With no local file the control handles the event as usual, as with text dropped on a line
    // edit.
    if (path.isEmpty())
        return QObject::eventFilter(watched, event);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop)
        emit FileDropped(path);
    // True keeps the watched control from handling the event itself, so a line edit never inserts
    // the path.
    return true;
}
