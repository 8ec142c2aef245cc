#include "FirstPaintQueue.h"

#include <QEvent>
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
    if (FPainted)
        Post(context, std::move(work));
    else
        FWaiting.push_back({context, std::move(work)});
}

void FirstPaintQueue::Post(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

bool FirstPaintQueue::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own paint event comes first among its widgets', and the
    // picture reaches the screen before the event loop takes the next event.
    if (watched == FWindow && event->type() == QEvent::Paint && !FPainted) {
        FPainted = true;
        FWindow->removeEventFilter(this);
        std::vector<Waiting> waiting;
        waiting.swap(FWaiting);
        // Queued, so that the picture goes out first.
        for (Waiting& item : waiting) {
            if (item.Context != nullptr)
                Post(item.Context, std::move(item.Work));
        }
    }
    return QObject::eventFilter(watched, event);
}
