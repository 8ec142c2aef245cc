/*
 * Builds a fixed test window: the Before line edit, the address control placed straight on the
 * window or inside a scroll area's content widget, and the After line edit. The key and mouse
 * helpers go through QTest to whatever widget holds the focus, so ShowActive has to succeed first;
 * it leaves the focus in Before, outside the control.
 */
#include "ControlWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTest>

ControlWindow::ControlWindow(Container container)
{
    resize(240, 120);
    Before = new QLineEdit(this);
    Before->setObjectName(QStringLiteral("Before"));
    Before->setGeometry(10, 10, 100, 22);
    if (container == Container::ScrollArea) {
        auto* area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("ScrollArea"));
        area->setGeometry(10, 36, 200, 30);
        auto* content = new QWidget;
        // The content widget is the control's default size plus a 2-pixel margin on each side,
        // matching the move to (2, 2).
        content->resize(TIPEdit::DefaultWidth + 4, TIPEdit::DefaultHeight + 4);
        Edit = new TIPEdit(content);
        Edit->move(2, 2);
        area->setWidget(content);
    } else {
        Edit = new TIPEdit(this);
        Edit->move(10, 40);
    }
    Edit->setObjectName(QStringLiteral("IPEdit"));
    After = new QLineEdit(this);
    After->setObjectName(QStringLiteral("After"));
    After->setGeometry(10, 70, 100, 22);
}

bool ControlWindow::ShowActive()
{
    show();
    activateWindow();
    if (!QTest::qWaitForWindowActive(this))
        return false;
    Before->setFocus(Qt::OtherFocusReason);
    return Before->hasFocus();
}

int ControlWindow::FocusedIndex() const
{
    const int field = Edit->GetFocusedField();
    // A field index passes through unchanged. With no focus widget at all, the field's own result
    // is kept; any other focused widget gives -2.
    return field >= 0 || !QApplication::focusWidget() ? field : -2;
}

void ControlWindow::Type(const QString& characters) const
{
    for (const QChar c : characters)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void ControlWindow::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void ControlWindow::ClickAt(QWidget* widget, QPoint pos) const
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

void ControlWindow::keyPressEvent(QKeyEvent* event)
{
    // The modifier keys themselves go unnoticed by the fields on purpose.
    const int key = event->key();
    if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
        KeysReachingWindow << key;
    QWidget::keyPressEvent(event);
}
