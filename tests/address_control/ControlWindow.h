#pragma once
// A shown, active window with an address control between two line edits,
// for tests of typing, focus and clicks.

#include <QLineEdit>
#include <QList>
#include <QWidget>

#include "IPEdit.h"
#include "IPFieldEdit.h"

class ControlWindow : public QWidget {
public:
    // Where the address control sits: straight in the window, which never
    // takes the focus, or in a scroll area, which takes it on a click.
    enum class Container { Plain, ScrollArea };

    explicit ControlWindow(Container container = Container::Plain);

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
    // Keys other than the modifier keys that no child took and that came up
    // to the window.
    QList<int> KeysReachingWindow;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
