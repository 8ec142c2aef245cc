#pragma once
// TIPFieldEdit: one octet field of a TIPEdit.
//
// A frameless, centred line edit that holds the text, the last accepted
// number and the error flag of one octet. Typing is filtered to digits, "."
// and Backspace, and limited to three characters; code may store any text.
// Every change of the text, typed or set in code, runs FieldChange.

#include <QBasicTimer>
#include <QClipboard>
#include <QLineEdit>

class TIPFieldEdit : public QLineEdit {
    Q_OBJECT

public:
    // Room for "255" or "$ff". An address typed whole elsewhere (the
    // window's search box, the norrith tool) may spell a number longer,
    // "0xff" or "0255"; a field refuses the fourth character.
    static constexpr int MaxTypedLength = 3;

    // position is the field's place 0..3 in its control.
    TIPFieldEdit(int position, QWidget* parent);

    int Position() const { return FPosition; }
    quint8 Value() const { return FValue; }
    bool HasError() const { return FError; }
    quint8 MinValue() const { return FMinValue; }
    quint8 MaxValue() const { return FMaxValue; }

    // Stores the number, then shows it as decimal text. Never raises the
    // control's change or error events.
    void SetValue(quint8 value);

    // The caret's column; with a selection, the column of its start.
    int GetCaretColumn() const;
    // Places the caret at column (clamped to the text) with no selection.
    void SetCaretColumn(int column);

public slots:
    // Validates the text after a change and reports the outcome.
    void FieldChange();
    // Pastes from the clipboard, truncated to the typing limit.
    void PasteLimited(QClipboard::Mode mode = QClipboard::Clipboard);

signals:
    // The field's number changed through its text.
    void NumberChanged();
    // A change left the text invalid.
    void NumberRejected(int field);
    // Focus moves the field asks its control for.
    void NextFieldWanted(bool selectAll);
    void PriorFieldWanted(bool selectAll);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void NoteUserEdit();
    void PasteClipboard();
    void ForgetKeptSelection();
    void ShowReadOnlyCaret();

private:
    bool HandleArrow(QKeyEvent* event);
    void TypeCharacter(QChar c);
    void DotTyped();
    bool RoomFor(int count) const;
    void StartReadOnlyCaret();

    // A selection as the focus left it; CaretAtStart when it was made
    // leftwards.
    struct TKeptSelection {
        int Start = 0;
        int Length = 0;
        bool CaretAtStart = false;
    };

    const int FPosition;
    bool FError = false;
    quint8 FValue = 0;
    const quint8 FMinValue = 0;
    const quint8 FMaxValue = 255;
    // Set between a user edit and the change notification it causes.
    bool FUserEdit = false;
    // The selection to show again when the focus comes back.
    TKeptSelection FKeptSelection;
    bool FHasKeptSelection = false;
    // The caret the field draws itself while read-only, and its blinking.
    QBasicTimer FReadOnlyCaret;
    bool FReadOnlyCaretOn = true;
};
