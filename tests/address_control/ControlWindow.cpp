#include "ControlWindow.h"

#include <QApplication>
#include <QTest>

ControlWindow::ControlWindow()
{
    resize(240, 120);
    Before = new QLineEdit(this);
    Before->setObjectName(QStringLiteral("Before"));
    Before->setGeometry(10, 10, 100, 22);
    Edit = new TIPEdit(this);
    Edit->setObjectName(QStringLiteral("IPEdit"));
    Edit->move(10, 40);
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
