/*
 * Gives OnKeyDown handlers first look at recognised keys, before QPushButton's own key handling.
 */
#include "TButton.h"

#include <QKeyEvent>

TButton::TButton(QWidget* parent)
    : QPushButton(parent)
{
}

TButton::TButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    quint16 key = VirtualKeyFromQt(event->key());
    if (key != 0) {
        emit OnKeyDown(this, key, ShiftStateFromQt(event->modifiers()));
        // A handler that set Key to 0 has consumed the key.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QPushButton::keyPressEvent(event);
}
