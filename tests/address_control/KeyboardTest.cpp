// Typing, arrow keys, Backspace, auto-advance, focus moves and clicks on a
// shown control.

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "ControlWindow.h"
#include "QtTestRegistry.h"

// Lets the enum be used as a data column in the scroll-area test.
Q_DECLARE_METATYPE(ControlWindow::Container)

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void FullOctetsAdvanceWithSelection();
    void DotMovesOnOnlyFromUnselectedText();
    void DotInEmptyFieldStays();
    void OutOfRangeThirdDigitStays();
    void FullFieldRefusesMoreDigits();
    void OtherCharactersAreDiscarded_data();
    void OtherCharactersAreDiscarded();
    void ModifiedKeysPassTheFilter_data();
    void ModifiedKeysPassTheFilter();
    void EditingShortcutsStillWork();
    void PasteIsHeldToThreeCharacters();
    void CodeChangeNeverAdvances();

    void BackspaceAtStartMovesToPriorEnd();
    void BackspaceOverSelectionDeletesAndMoves();
    void BackspaceInsideTextDeletes();
    void RightArrowAtEndMovesToNextStart();
    void LeftArrowAtStartMovesToPriorEnd();
    void ArrowsInsideTextMoveCaret();
    void ArrowsAtOuterEndsAreConsumed();
    void UpAndDownStayInTheField();

    void FocusFromOutsideLandsInFieldZero();
    void FocusWithinControlStays();
    void TabBetweenFieldsKeepsCaret();
    void SelectionSurvivesLeavingAndComingBack();
    void ClickOnMarginFocusesFieldZeroOnlyWhenUnfocused_data();
    void ClickOnMarginFocusesFieldZeroOnlyWhenUnfocused();

    void ReadOnlyRefusesTextButStillMoves();
    void ReadOnlyFieldShowsCaret();
    void TabStopAndCursorReachTheFields();

private:
    // Puts the focus into field i with the given text and caret column.
    void FocusField(int i, const QString& text, int column);

    ControlWindow* W = nullptr;
};

// Each test gets a new window, shown and active, with the focus in Before.
void KeyboardTest::init()
{
    W = new ControlWindow;
    QVERIFY(W->ShowActive());
}

// Deletes whichever window the test left in W, including one a test made for itself.
void KeyboardTest::cleanup()
{
    delete W;
    W = nullptr;
}

void KeyboardTest::FocusField(int i, const QString& text, int column)
{
    // Entering from outside always lands in field 0 first.
    W->Field(0)->setFocus(Qt::OtherFocusReason);
    W->Field(i)->setFocus(Qt::OtherFocusReason);
    // The text is set only after the focus arrives, so the focus move cannot change it or its
    // caret.
    W->Field(i)->setText(text);
    W->Field(i)->SetCaretColumn(column);
    QCOMPARE(W->FocusedIndex(), i);
}

// Three digits typed over the selected text make a full octet, which moves the focus on and
// selects the next field's text. A dot typed into that selected text does not move on.
void KeyboardTest::FullOctetsAdvanceWithSelection()
{
    FocusField(0, QStringLiteral("0"), 0);
    W->Field(0)->selectAll();

    W->Type(QStringLiteral("192"));
    QCOMPARE(W->Field(0)->text(), QStringLiteral("192"));
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->selectedText(), QStringLiteral("0"));

    W->Type(QStringLiteral("."));
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->text(), QStringLiteral("0"));

    W->Type(QStringLiteral("168"));
    QCOMPARE(W->Field(1)->text(), QStringLiteral("168"));
    QCOMPARE(W->FocusedIndex(), 2);
    QCOMPARE(W->Field(2)->selectedText(), QStringLiteral("0"));
    QCOMPARE(W->Edit->GetIPString(), QStringLiteral("192.168.0.0"));
}

// A dot after typed, unselected digits moves to the next field and selects its text.
void KeyboardTest::DotMovesOnOnlyFromUnselectedText()
{
    FocusField(0, QString(), 0);
    W->Type(QStringLiteral("1."));
    QCOMPARE(W->Field(0)->text(), QStringLiteral("1"));
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->selectedText(), QStringLiteral("0"));

    W->Type(QStringLiteral("2.3.4."));
    QCOMPARE(W->Edit->GetIPString(), QStringLiteral("1.2.3.4"));
    // Nothing after field 3: the dot is dropped and the focus stays.
    QCOMPARE(W->FocusedIndex(), 3);
    QCOMPARE(W->Field(3)->text(), QStringLiteral("4"));
}

// An empty field has nothing to finish, so a dot neither moves the focus nor adds text.
void KeyboardTest::DotInEmptyFieldStays()
{
    FocusField(2, QString(), 0);
    W->Type(QStringLiteral("."));
    QCOMPARE(W->FocusedIndex(), 2);
    QCOMPARE(W->Field(2)->text(), QString());
}

// Only the third digit makes the text invalid, so exactly one error is reported. Its Sender is the
// window, the control's parent. An invalid octet does not move the focus on.
void KeyboardTest::OutOfRangeThirdDigitStays()
{
    QSignalSpy errors(W->Edit, &TIPEdit::OnError);
    FocusField(1, QString(), 0);
    W->Type(QStringLiteral("300"));
    QCOMPARE(W->Field(1)->text(), QStringLiteral("300"));
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QObject*>(), W);
    QCOMPARE(errors.at(0).at(1).toInt(), 1);
    QVERIFY(W->Edit->GetError());
}

// A field holding three characters takes no fourth typed digit; a selection makes room for one.
void KeyboardTest::FullFieldRefusesMoreDigits()
{
    FocusField(1, QStringLiteral("300"), 3);
    W->Type(QStringLiteral("1"));
    QCOMPARE(W->Field(1)->text(), QStringLiteral("300"));

    // With part of the text selected, the digit replaces it.
    W->Field(1)->setSelection(2, 1);
    W->Type(QStringLiteral("1"));
    QCOMPARE(W->Field(1)->text(), QStringLiteral("301"));
}

void KeyboardTest::OtherCharactersAreDiscarded_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << int(Qt::Key_A) << "a";
    QTest::newRow("capital") << int(Qt::Key_X) << "X";
    QTest::newRow("space") << int(Qt::Key_Space) << " ";
    QTest::newRow("minus") << int(Qt::Key_Minus) << "-";
    QTest::newRow("plus") << int(Qt::Key_Plus) << "+";
    QTest::newRow("comma") << int(Qt::Key_Comma) << ",";
    QTest::newRow("dollar") << int(Qt::Key_Dollar) << "$";
    QTest::newRow("enter") << int(Qt::Key_Return) << "\r";
    QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b";
    QTest::newRow("non-ASCII digit") << int(Qt::Key_unknown) << QString::fromUtf8("\xd9\xa3");
}

// The events are sent straight to the field with their text, so the field's own filter sees the
// character. The text, the caret and the focus all stay as they were.
void KeyboardTest::OtherCharactersAreDiscarded()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    FocusField(2, QStringLiteral("12"), 1);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(W->Field(2), &press);
    QCOMPARE(W->Field(2)->text(), QStringLiteral("12"));
    QCOMPARE(W->Field(2)->GetCaretColumn(), 1);
    QCOMPARE(W->FocusedIndex(), 2);
}

// Keys held with Ctrl, Alt or Meta that would type a character are filtered
// and limited like plain ones; Ctrl+Backspace types nothing at all.
void KeyboardTest::ModifiedKeysPassTheFilter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("focusAfter");

    const int alt = Qt::AltModifier;
    QTest::newRow("alt+letter") << "12" << 2 << int(Qt::Key_A) << alt << "a" << "12" << 2;
    QTest::newRow("ctrl+alt character") << "12" << 2 << int(Qt::Key_At) << int(Qt::ControlModifier | Qt::AltModifier)
                                        << "@" << "12" << 2;
    QTest::newRow("meta+letter") << "12" << 2 << int(Qt::Key_X) << int(Qt::MetaModifier) << "x" << "12" << 2;
    QTest::newRow("alt+digit is typed") << "12" << 2 << int(Qt::Key_3) << alt << "3" << "123" << 3;
    // Already three characters long: the digit is refused and the focus stays in field 2.
    QTest::newRow("alt+digit on a full field") << "300" << 3 << int(Qt::Key_4) << alt << "4" << "300" << 2;
    QTest::newRow("ctrl+keypad digit on a full field")
        << "300" << 3 << int(Qt::Key_4) << int(Qt::ControlModifier | Qt::KeypadModifier) << "4" << "300" << 2;
    // A modified dot acts like a plain one and moves to field 3.
    QTest::newRow("alt+dot moves on") << "12" << 2 << int(Qt::Key_Period) << alt << "." << "12" << 3;
    QTest::newRow("format character") << "12" << 2 << int(Qt::Key_unknown) << 0 << QString(QChar(0x200D))
                                      << "12" << 2;
    QTest::newRow("ctrl+backspace at the end") << "34" << 2 << int(Qt::Key_Backspace) << int(Qt::ControlModifier)
                                               << "\x7f" << "34" << 2;
    // Unlike a plain Backspace at column 0, this one does not move to the prior field.
    QTest::newRow("ctrl+backspace at column 0") << "34" << 0 << int(Qt::Key_Backspace)
                                                << int(Qt::ControlModifier) << "\x7f" << "34" << 2;
}

void KeyboardTest::ModifiedKeysPassTheFilter()
{
    QFETCH(QString, before);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(int, focusAfter);

    FocusField(2, before, column);
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(W->Field(2), &press);
    QCOMPARE(W->Field(2)->text(), after);
    QCOMPARE(W->FocusedIndex(), focusAfter);
}

// Ctrl+A, C, X and Z keep their usual editing meaning. Cutting the whole text does not move the
// focus.
void KeyboardTest::EditingShortcutsStillWork()
{
    FocusField(1, QStringLiteral("12"), 2);
    W->Press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(W->Field(1)->selectedText(), QStringLiteral("12"));
    W->Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
    W->Press(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(W->Field(1)->text(), QString());
    W->Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(W->Field(1)->text(), QStringLiteral("12"));
    QCOMPARE(W->FocusedIndex(), 1);
}

// A paste is cut to three characters and is not filtered to digits. "9x" pasted after the "0"
// gives "09x", which puts the field in error.
void KeyboardTest::PasteIsHeldToThreeCharacters()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("12345"));
    FocusField(0, QString(), 0);
    W->Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(W->Field(0)->text(), QStringLiteral("123"));
    // A full valid octet pasted at the end advances like a typed one.
    QCOMPARE(W->FocusedIndex(), 1);

    QGuiApplication::clipboard()->setText(QStringLiteral("9x"));
    W->Field(1)->SetCaretColumn(1);
    W->Press(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(W->Field(1)->text(), QStringLiteral("09x"));
    QVERIFY(W->Edit->GetError());

    // Shortcuts other than Paste keep their editing meaning.
    W->Press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(W->Field(1)->selectedText(), QStringLiteral("09x"));
}

// SetIPString puts the caret at column 0 and never advances. A full octet set by setText does not
// advance either.
void KeyboardTest::CodeChangeNeverAdvances()
{
    FocusField(0, QStringLiteral("1"), 1);
    W->Edit->SetIPString(QStringLiteral("123.45.67.89"));
    QCOMPARE(W->FocusedIndex(), 0);
    QCOMPARE(W->Field(0)->GetCaretColumn(), 0);

    W->Field(0)->setText(QStringLiteral("200"));
    QCOMPARE(W->FocusedIndex(), 0);
}

// Backspace at column 0 deletes nothing and moves to the end of the prior field, with no
// selection.
void KeyboardTest::BackspaceAtStartMovesToPriorEnd()
{
    W->Field(1)->setText(QStringLiteral("12"));
    FocusField(2, QStringLiteral("34"), 0);
    W->Press(Qt::Key_Backspace);
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->GetCaretColumn(), 2);
    QVERIFY(!W->Field(1)->hasSelectedText());
    QCOMPARE(W->Field(1)->text(), QStringLiteral("12"));
    QCOMPARE(W->Field(2)->text(), QStringLiteral("34"));
}

// Deleting the whole selection leaves the caret at column 0, so the same Backspace also moves to
// the prior field.
void KeyboardTest::BackspaceOverSelectionDeletesAndMoves()
{
    FocusField(2, QStringLiteral("34"), 0);
    W->Field(2)->selectAll();
    W->Press(Qt::Key_Backspace);
    QCOMPARE(W->Field(2)->text(), QString());
    QCOMPARE(W->FocusedIndex(), 1);
    // The emptied field keeps its number.
    QCOMPARE(W->Edit->GetIPString(), QStringLiteral("0.0.34.0"));
}

// With the caret after the text, Backspace deletes one character and stays.
void KeyboardTest::BackspaceInsideTextDeletes()
{
    FocusField(2, QStringLiteral("34"), 2);
    W->Press(Qt::Key_Backspace);
    QCOMPARE(W->Field(2)->text(), QStringLiteral("3"));
    QCOMPARE(W->FocusedIndex(), 2);
}

// Right at the end of a field moves to column 0 of the next field, with nothing selected.
void KeyboardTest::RightArrowAtEndMovesToNextStart()
{
    W->Field(2)->setText(QStringLiteral("56"));
    FocusField(1, QStringLiteral("12"), 2);
    W->Press(Qt::Key_Right);
    QCOMPARE(W->FocusedIndex(), 2);
    QCOMPARE(W->Field(2)->GetCaretColumn(), 0);
    QVERIFY(!W->Field(2)->hasSelectedText());
}

// Field 0 gets four characters through code, which the control allows, to show the caret limit
// below.
void KeyboardTest::LeftArrowAtStartMovesToPriorEnd()
{
    W->Field(0)->setText(QStringLiteral("1234"));
    FocusField(1, QStringLiteral("12"), 0);
    W->Press(Qt::Key_Left);
    QCOMPARE(W->FocusedIndex(), 0);
    // Column 3 at most, even in a longer text.
    QCOMPARE(W->Field(0)->GetCaretColumn(), 3);
}

// Inside the text the arrows only move the caret.
void KeyboardTest::ArrowsInsideTextMoveCaret()
{
    FocusField(1, QStringLiteral("123"), 1);
    W->Press(Qt::Key_Right);
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->GetCaretColumn(), 2);
    W->Press(Qt::Key_Left);
    W->Press(Qt::Key_Left);
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->GetCaretColumn(), 0);

    // A selection from column 0 does not leave by the Right arrow.
    W->Field(1)->selectAll();
    W->Press(Qt::Key_Right);
    QCOMPARE(W->FocusedIndex(), 1);
}

// There is no field before 0 or after 3, so those arrows change neither the focus nor the caret.
void KeyboardTest::ArrowsAtOuterEndsAreConsumed()
{
    FocusField(3, QStringLiteral("9"), 1);
    W->Press(Qt::Key_Right);
    QCOMPARE(W->FocusedIndex(), 3);
    QCOMPARE(W->Field(3)->GetCaretColumn(), 1);

    FocusField(0, QStringLiteral("9"), 0);
    W->Press(Qt::Key_Left);
    QCOMPARE(W->FocusedIndex(), 0);
    QCOMPARE(W->Field(0)->GetCaretColumn(), 0);
}

// Up and Down, plain or modified, are taken by the field and never reach the window.
void KeyboardTest::UpAndDownStayInTheField()
{
    FocusField(1, QStringLiteral("12"), 1);
    W->Press(Qt::Key_Up);
    W->Press(Qt::Key_Down);
    W->Press(Qt::Key_Down, Qt::ShiftModifier);
    W->Press(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(W->KeysReachingWindow, QList<int>{});
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->text(), QStringLiteral("12"));
    QCOMPARE(W->Field(1)->GetCaretColumn(), 1);

    // A key the field has no use for does come up to the window.
    W->Press(Qt::Key_F2);
    QCOMPARE(W->KeysReachingWindow, QList<int>{Qt::Key_F2});
}

// A click on field 2, a programmatic focus on field 3 and a Tab from Before all enter the control
// from outside. Each of them lands in field 0.
void KeyboardTest::FocusFromOutsideLandsInFieldZero()
{
    W->ClickAt(W->Field(2), W->Field(2)->rect().center());
    QCOMPARE(W->FocusedIndex(), 0);

    W->Before->setFocus(Qt::OtherFocusReason);
    W->Field(3)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(W->FocusedIndex(), 0);

    W->Before->setFocus(Qt::OtherFocusReason);
    W->Press(Qt::Key_Tab);
    QCOMPARE(W->FocusedIndex(), 0);
}

// Once inside, focus moves freely between fields. Reactivating the window after another window had
// it returns to the same field.
void KeyboardTest::FocusWithinControlStays()
{
    W->Field(0)->setFocus(Qt::OtherFocusReason);
    W->Field(2)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(W->FocusedIndex(), 2);
    W->ClickAt(W->Field(3), W->Field(3)->rect().center());
    QCOMPARE(W->FocusedIndex(), 3);

    // Leaving for another window and coming back is no entry.
    QLineEdit other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.setFocus(Qt::OtherFocusReason);
    QVERIFY(other.hasFocus());
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W));
    QCOMPARE(W->FocusedIndex(), 3);
}

// Tab between fields keeps the target's caret column instead of selecting all of its text.
void KeyboardTest::TabBetweenFieldsKeepsCaret()
{
    W->Field(2)->setText(QStringLiteral("77"));
    W->Field(2)->SetCaretColumn(1);
    FocusField(1, QStringLiteral("12"), 2);
    W->Press(Qt::Key_Tab);
    QCOMPARE(W->FocusedIndex(), 2);
    QVERIFY(!W->Field(2)->hasSelectedText());
    QCOMPARE(W->Field(2)->GetCaretColumn(), 1);
}

// The selection left by auto-advance has to survive Backtab and Tab. Entering again from outside,
// through field 0, must also keep it.
void KeyboardTest::SelectionSurvivesLeavingAndComingBack()
{
    FocusField(0, QStringLiteral("0"), 0);
    W->Field(0)->selectAll();
    W->Type(QStringLiteral("192"));
    QCOMPARE(W->FocusedIndex(), 1);
    W->Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(W->FocusedIndex(), 0);
    QCOMPARE(W->Field(0)->GetCaretColumn(), 3);
    W->Press(Qt::Key_Tab);
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Field(1)->selectedText(), QStringLiteral("0"));
    W->Type(QStringLiteral("168"));
    QCOMPARE(W->Field(1)->text(), QStringLiteral("168"));
    QCOMPARE(W->FocusedIndex(), 2);

    // Out of the window's control and back by a click on the field.
    W->Field(2)->setSelection(0, 1);
    W->After->setFocus(Qt::OtherFocusReason);
    W->Field(0)->setFocus(Qt::OtherFocusReason);
    W->Field(2)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(W->Field(2)->selectedText(), QStringLiteral("0"));

    // A caret placed in code while the field is away wins over the kept selection.
    W->Field(1)->setFocus(Qt::OtherFocusReason);
    W->Field(2)->SetCaretColumn(1);
    W->Field(2)->setFocus(Qt::OtherFocusReason);
    QVERIFY(!W->Field(2)->hasSelectedText());
    QCOMPARE(W->Field(2)->GetCaretColumn(), 1);
}

void KeyboardTest::ClickOnMarginFocusesFieldZeroOnlyWhenUnfocused_data()
{
    QTest::addColumn<ControlWindow::Container>("container");
    QTest::newRow("window") << ControlWindow::Container::Plain;
    QTest::newRow("scroll area") << ControlWindow::Container::ScrollArea;
}

// Replaces the window built in init with one for this container; cleanup deletes the new one. A
// click on the margin or a dot enters field 0 only when no field has the focus. With a field
// focused, it changes neither the focus, the caret nor the selection.
void KeyboardTest::ClickOnMarginFocusesFieldZeroOnlyWhenUnfocused()
{
    QFETCH(ControlWindow::Container, container);
    delete W;
    W = new ControlWindow(container);
    QVERIFY(W->ShowActive());

    W->ClickAt(W->Edit, W->Edit->DotPosition(1));
    QCOMPARE(W->FocusedIndex(), 0);

    W->Field(2)->setText(QStringLiteral("45"));
    W->Field(2)->setFocus(Qt::OtherFocusReason);
    W->Field(2)->SetCaretColumn(1);
    W->ClickAt(W->Edit, QPoint(3, 3));
    QCOMPARE(W->FocusedIndex(), 2);
    QCOMPARE(W->Field(2)->GetCaretColumn(), 1);

    W->Field(2)->selectAll();
    W->ClickAt(W->Edit, W->Edit->DotPosition(0));
    QCOMPARE(W->FocusedIndex(), 2);
    QCOMPARE(W->Field(2)->selectedText(), QStringLiteral("45"));
}

// The ReadOnly property reaches all four fields. Typing and pasting are refused, but the dot and
// Backspace still move between fields.
void KeyboardTest::ReadOnlyRefusesTextButStillMoves()
{
    W->Edit->SetIPString(QStringLiteral("1.2.3.4"));
    W->Edit->setProperty("ReadOnly", true);
    for (int i = 0; i < TIPEdit::FieldCount; ++i)
        QVERIFY(W->Field(i)->isReadOnly());

    FocusField(1, QStringLiteral("2"), 1);
    W->Type(QStringLiteral("5"));
    QCOMPARE(W->Field(1)->text(), QStringLiteral("2"));
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    W->Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(W->Field(1)->text(), QStringLiteral("2"));
    W->Type(QStringLiteral("."));
    QCOMPARE(W->FocusedIndex(), 2);
    W->Press(Qt::Key_Backspace);
    QCOMPARE(W->FocusedIndex(), 1);
    QCOMPARE(W->Edit->GetIPString(), QStringLiteral("1.2.3.4"));

    // The control reports field 0's state.
    W->Field(0)->setReadOnly(false);
    QVERIFY(!W->Edit->GetReadOnly());
}

// The caret shows in a read-only field, since the keys still move it
// between the fields: where an editable field would draw it.
void KeyboardTest::ReadOnlyFieldShowsCaret()
{
    // A caret that does not blink, so that every picture shows it.
    const int flashTime = QApplication::cursorFlashTime();
    // The flash time is restored before the checks, so a failing check does not leave later tests
    // with a steady caret.
    QApplication::setCursorFlashTime(0);
    W->Edit->SetReadOnly(true);
    FocusField(1, QStringLiteral("2"), 0);
    const QImage atStart = W->Field(1)->grab().toImage();
    W->Field(1)->SetCaretColumn(1);
    const QImage atEnd = W->Field(1)->grab().toImage();
    W->Edit->SetReadOnly(false);
    const QImage editable = W->Field(1)->grab().toImage();
    QApplication::setCursorFlashTime(flashTime);
    // The caret's position changes the picture, and read-only draws it just as an editable field
    // does.
    QVERIFY(atStart != atEnd);
    QCOMPARE(atEnd, editable);
}

// SetCursor reaches every field. With TabStop off the fields take focus only by click, so Tab from
// Before goes straight to After. A click on field 1 still enters the control, landing in field 0.
void KeyboardTest::TabStopAndCursorReachTheFields()
{
    W->Edit->SetCursor(QCursor(Qt::PointingHandCursor));
    W->Edit->SetReadOnly(true);
    W->Edit->setProperty("TabStop", false);
    for (int i = 0; i < TIPEdit::FieldCount; ++i) {
        QCOMPARE(W->Field(i)->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(W->Field(i)->focusPolicy(), Qt::ClickFocus);
    }
    QCOMPARE(W->Edit->cursor().shape(), Qt::PointingHandCursor);

    // Tab passes the control by; a click still reaches it.
    W->Press(Qt::Key_Tab);
    QVERIFY(W->After->hasFocus());
    W->ClickAt(W->Field(1), W->Field(1)->rect().center());
    QCOMPARE(W->FocusedIndex(), 0);
}

QTTEST_REGISTER(KeyboardTest)
#include "KeyboardTest.moc"
