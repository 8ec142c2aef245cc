#pragma once

#include <QPushButton>

#include "VirtualKey.h"

// A push button that tells its key-down notification before its own key
// handling, like the grid does. OnKeyDown carries a reference: connect it
// directly (the default for objects on one thread), never queued. A handler
// that sets Key to 0 suppresses the button's own handling of the key.
class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* parent = nullptr);
    explicit TButton(const QString& text, QWidget* parent = nullptr);

signals:
    void OnKeyDown(QObject* Sender, quint16& Key, TShiftState Shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
