#include "IPFieldEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>

#include "IntegerText.h"

namespace {

bool IsDecimalDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Keys whose characters the field discards although they are not printable.
bool IsDiscardedControlKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

TIPFieldEdit::TIPFieldEdit(int position, QWidget* parent)
    : QLineEdit(parent), FPosition(position)
{
    // The first text is stored before the change handling is connected, so
    // creating a field validates nothing.
    setText(QStringLiteral("0"));
    setCursorPosition(0);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    // Dropped text would bypass the character filter and the length limit.
    setAcceptDrops(false);

    connect(this, &QLineEdit::textEdited, this, &TIPFieldEdit::NoteUserEdit);
    connect(this, &QLineEdit::textChanged, this, &TIPFieldEdit::FieldChange);
}

void TIPFieldEdit::SetValue(quint8 value)
{
    // The number is stored first, so the change handling finds it unchanged
    // and raises no change event.
    FValue = value;
    const QString text = QString::number(value);
    if (text != this->text())
        setText(text);
}

int TIPFieldEdit::GetCaretColumn() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TIPFieldEdit::SetCaretColumn(int column)
{
    setCursorPosition(qBound(0, column, static_cast<int>(text().size())));
}

void TIPFieldEdit::NoteUserEdit()
{
    // textEdited comes just before the textChanged of the same edit.
    FUserEdit = true;
}

void TIPFieldEdit::FieldChange()
{
    const bool userEdit = FUserEdit;
    FUserEdit = false;
    // Text set in code leaves the caret at the start, so it never advances.
    if (!userEdit)
        setCursorPosition(0);

    const QString current = text();
    if (!current.isEmpty()) {
        qint32 number = 0;
        if (!TryReadInteger(current, number) || number < FMinValue || number > FMaxValue) {
            FError = true;
            emit NumberRejected(FPosition);
        } else {
            FError = false;
            if (number != FValue) {
                FValue = static_cast<quint8>(number);
                emit NumberChanged();
            }
        }
    }

    if (!FError && current.size() == MaxTypedLength && GetCaretColumn() == MaxTypedLength)
        emit NextFieldWanted(true);
}

bool TIPFieldEdit::RoomFor(int count) const
{
    return text().size() - selectedText().size() + count <= MaxTypedLength;
}

void TIPFieldEdit::PasteLimited(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text(mode);
    const qsizetype room =
        qMax<qsizetype>(0, MaxTypedLength - (text().size() - selectedText().size()));
    if (clip.isEmpty() && !hasSelectedText())
        return;
    if (room == 0 && !hasSelectedText())
        return;
    insert(clip.left(room));
}

void TIPFieldEdit::PasteClipboard()
{
    PasteLimited(QClipboard::Clipboard);
}

void TIPFieldEdit::DotTyped()
{
    if (!hasSelectedText() && !text().isEmpty())
        emit NextFieldWanted(true);
}

void TIPFieldEdit::TypeCharacter(QChar c)
{
    if (IsDecimalDigit(c)) {
        if (!isReadOnly() && RoomFor(1))
            insert(QString(c));
    } else if (c == u'.') {
        DotTyped();
    }
}

bool TIPFieldEdit::HandleArrow(QKeyEvent* event)
{
    const int column = GetCaretColumn();
    if (event->key() == Qt::Key_Right && column >= text().size()) {
        SetCaretColumn(column);
        emit NextFieldWanted(false);
    } else if (event->key() == Qt::Key_Left && column == 0) {
        SetCaretColumn(column);
        emit PriorFieldWanted(false);
    } else {
        return false;
    }
    event->accept();
    return true;
}

void TIPFieldEdit::keyPressEvent(QKeyEvent* event)
{
    if (HandleArrow(event))
        return;

    if (event->key() == Qt::Key_Backspace) {
        if (GetCaretColumn() == 0) {
            // Leaving the field must not cost it its selection: the Backspace
            // still applies here and deletes a selection that starts at 0.
            const int start = selectionStart();
            const int length = static_cast<int>(selectedText().size());
            emit PriorFieldWanted(false);
            if (length > 0)
                setSelection(start, length);
        }
        QLineEdit::keyPressEvent(event);
        return;
    }

    if (event->matches(QKeySequence::Paste)) {
        PasteLimited();
        event->accept();
        return;
    }

    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (IsDiscardedControlKey(event->key())) {
        event->accept();
        return;
    }
    // Keys that type nothing (Delete, Home, shortcuts) get the normal editing.
    if (command || typed.isEmpty() || !typed.at(0).isPrint()) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    if (typed.size() == 1 && IsDecimalDigit(typed.at(0))) {
        if (RoomFor(1))
            QLineEdit::keyPressEvent(event);
    } else if (typed == QStringLiteral(".")) {
        DotTyped();
    }
    event->accept();
}

void TIPFieldEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text passes the same filter as typed keys; nothing is pre-edited.
    const QString commit = event->commitString();
    for (const QChar c : commit)
        TypeCharacter(c);
    event->accept();
}

void TIPFieldEdit::focusInEvent(QFocusEvent* event)
{
    // A field keeps the caret or selection placed before it got the focus:
    // the line edit's select-all on keyboard focus does not apply.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason) {
        QFocusEvent plain(event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
        return;
    }
    QLineEdit::focusInEvent(event);
}

void TIPFieldEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard menu, with its Paste held to the typing limit. The line
    // edit connects that action by name; only the Paste action disconnects.
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))
            || disconnect(action, &QAction::triggered, this, &QLineEdit::paste)) {
            connect(action, &QAction::triggered, this, &TIPFieldEdit::PasteClipboard);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TIPFieldEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        PasteLimited(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
