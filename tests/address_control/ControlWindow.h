#pragma once
// A shown, active window with an address control between two line edits,
// for tests of typing, focus and clicks.

#include <QLineEdit>
#include <QWidget>

#include "IPEdit.h"
#include "IPFieldEdit.h"

class ControlWindow : public QWidget {
public:
    ControlWindow();

    // Shows the window and waits until it is active; false if it never is.
    bool ShowActive();

    TIPFieldEdit* Field(int i) const { return Edit->Field(i); }
    // The field with the focus, or -1; other widgets count as -2.
    int FocusedIndex() const;

    // Keys go to whichever widget has the focus, as a user's would.
    void Type(const QString& characters) const;
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    void ClickAt(QWidget* widget, QPoint pos) const;

    QLineEdit* Before = nullptr;
    TIPEdit* Edit = nullptr;
    QLineEdit* After = nullptr;
};
