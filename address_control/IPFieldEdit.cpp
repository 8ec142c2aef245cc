#include "IPFieldEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>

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

// Whether the line edit would insert the key's text. It takes Ctrl or
// Ctrl+Shift alone as a shortcut (Ctrl+C, Ctrl+Z), but types the character
// of any other key, whatever else is held: Alt, Meta, AltGr's Ctrl+Alt, Ctrl
// with the keypad. Formatting characters it types even as shortcuts.
bool InsertsText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar::Category category = text.at(0).category();
    if (category == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return category != QChar::Other_Control;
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

    // Whatever moves the caret or changes the text while the field is away
    // replaces the selection it kept.
    connect(this, &QLineEdit::selectionChanged, this, &TIPFieldEdit::ForgetKeptSelection);
    connect(this, &QLineEdit::cursorPositionChanged, this, &TIPFieldEdit::ForgetKeptSelection);
    connect(this, &QLineEdit::textChanged, this, &TIPFieldEdit::ForgetKeptSelection);
    connect(this, &QLineEdit::cursorPositionChanged, this, &TIPFieldEdit::ShowReadOnlyCaret);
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
    // Also when the caret is there already: the place is chosen anew.
    ForgetKeptSelection();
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

    // A field is one line: Up and Down have nowhere to go and end here, as in
    // any one-line edit, instead of reaching the parents.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->accept();
        return;
    }

    if (event->key() == Qt::Key_Backspace) {
        // Ctrl+Backspace types character 0x7F, not Backspace: like any other
        // character it is discarded, and neither deletes nor moves.
        if (event->modifiers().testFlag(Qt::ControlModifier)) {
            event->accept();
            return;
        }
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

    if (IsDiscardedControlKey(event->key())) {
        event->accept();
        return;
    }
    // Keys that type nothing (Delete, Home, shortcuts) get the normal editing;
    // every key that would type passes the filter and the length limit.
    if (!InsertsText(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    const QString typed = event->text();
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
    if (FHasKeptSelection) {
        const TKeptSelection kept = FKeptSelection;
        if (kept.CaretAtStart)
            setSelection(kept.Start + kept.Length, -kept.Length);
        else
            setSelection(kept.Start, kept.Length);
        ForgetKeptSelection();
    }
    StartReadOnlyCaret();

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

void TIPFieldEdit::focusOutEvent(QFocusEvent* event)
{
    // The line edit drops its selection when the focus leaves it; the field
    // keeps it, unseen, and shows it again when the focus comes back.
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    const bool caretAtStart = cursorPosition() == start;
    QLineEdit::focusOutEvent(event);
    FReadOnlyCaret.stop();
    if (length > 0 && !hasSelectedText()) {
        FKeptSelection = TKeptSelection{start, length, caretAtStart};
        FHasKeptSelection = true;
    }
}

void TIPFieldEdit::ForgetKeptSelection()
{
    FHasKeptSelection = false;
}

void TIPFieldEdit::StartReadOnlyCaret()
{
    FReadOnlyCaretOn = true;
    FReadOnlyCaret.stop();
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (isReadOnly() && hasFocus() && period > 0)
        FReadOnlyCaret.start(period, this);
}

void TIPFieldEdit::ShowReadOnlyCaret()
{
    // A moved caret shows at once, as the editable one does.
    if (isReadOnly() && hasFocus()) {
        StartReadOnlyCaret();
        update();
    }
}

void TIPFieldEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange) {
        if (isReadOnly())
            StartReadOnlyCaret();
        else
            FReadOnlyCaret.stop();
    }
}

void TIPFieldEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != FReadOnlyCaret.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    FReadOnlyCaretOn = !FReadOnlyCaretOn;
    update();
}

void TIPFieldEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // The line edit draws no caret while read-only, but the keys still move
    // it between the fields, so the user must see where it is.
    if (!isReadOnly() || !hasFocus() || !FReadOnlyCaretOn || hasSelectedText())
        return;
    // The line edit's cursor rectangle is the caret widened by 5 pixels on
    // the left and 4 on the right; the caret is drawn where it would draw it.
    QPainter painter(this);
    const QRect around = cursorRect();
    const int width = qMax(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    const int left = around.left() + (around.width() - width + 1) / 2;
    painter.fillRect(QRect(left, around.top(), width, around.height()), palette().color(QPalette::Text));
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
