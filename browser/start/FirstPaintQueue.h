// Work that can wait until a window has first shown its face: whatever runs
// before that first paint keeps a user looking at nothing.
#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

class FirstPaintQueue : public QObject {
    Q_OBJECT

public:
    // The queue of `window`, made as its child the first time it is asked for.
    static FirstPaintQueue* Of(QWidget* window);

    // Runs `work` from the event loop once the window has painted, in the
    // order given; queued at once if it already has. `context` going first
    // cancels it.
    void Then(QObject* context, std::function<void()> work);

    bool Painted() const { return FPainted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstPaintQueue(QWidget* window);
    void Post(QObject* context, std::function<void()> work);
    void Release();

    struct Waiting {
        QPointer<QObject> Context;
        std::function<void()> Work;
    };
    QWidget* FWindow;
    bool FPainted = false;
    bool FReleased = false;  // painted, and the picture on the screen
    std::vector<Waiting> FWaiting;
};
