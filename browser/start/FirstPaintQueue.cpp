#include "FirstPaintQueue.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

FirstPaintQueue* FirstPaintQueue::Of(QWidget* window)
{
    if (auto* queue = window->findChild<FirstPaintQueue*>(QString(), Qt::FindDirectChildrenOnly))
        return queue;
    return new FirstPaintQueue(window);
}

FirstPaintQueue::FirstPaintQueue(QWidget* window)
    : QObject(window)
    , FWindow(window)
{
    setObjectName(QStringLiteral("FirstPaintQueue"));
    window->installEventFilter(this);
}

void FirstPaintQueue::Then(QObject* context, std::function<void()> work)
{
    if (FReleased)
        Post(context, std::move(work));
    else
        FWaiting.push_back({context, std::move(work)});
}

void FirstPaintQueue::Post(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void FirstPaintQueue::Release()
{
    // The X server may not have drawn the picture yet, and long work now
    // would take the processor from it: wait until it has.
    QGuiApplication::sync();
    FReleased = true;
    std::vector<Waiting> waiting;
    waiting.swap(FWaiting);
    for (Waiting& item : waiting) {
        if (item.Context != nullptr)
            Post(item.Context, std::move(item.Work));
    }
}

bool FirstPaintQueue::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own paint event comes first among its widgets'; the
    // picture is whole once the event loop takes the next event.
    if (watched == FWindow && event->type() == QEvent::Paint && !FPainted) {
        FPainted = true;
        FWindow->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &FirstPaintQueue::Release, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
