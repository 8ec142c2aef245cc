// The state rules of the control: writing and reading IPString, Error,
// GetIPValue, and the validation of field texts with its two events.

#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "IPEdit.h"
#include "IPFieldEdit.h"
#include "QtTestRegistry.h"

namespace {

// A control on a container, with the container as the events' Sender.
struct Control {
    // Declared first so it is built before the control and destroyed last. Deleting it as the
    // parent also deletes Edit.
    QWidget Container;
    TIPEdit* Edit = new TIPEdit(&Container);
    // The spies are initialised after Edit, in declaration order, because they need it to exist.
    QSignalSpy Changes{Edit, &TIPEdit::OnChange};
    QSignalSpy Errors{Edit, &TIPEdit::OnError};

    TIPFieldEdit* Field(int i) const { return Edit->Field(i); }
    QString Texts() const
    {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(Field(0)->text(), Field(1)->text(), Field(2)->text(), Field(3)->text());
    }
    void ClearSpies()
    {
        Changes.clear();
        Errors.clear();
    }
};

}  // namespace

class FieldRulesTest : public QObject {
    Q_OBJECT

private slots:
    void NewControlHoldsZeroAddress();
    void WriteAndReadAddress_data();
    void WriteAndReadAddress();
    void RefusedTextChangesNothing_data();
    void RefusedTextChangesNothing();
    void RewritingSameAddressChangesNothing();
    void WritingAddressClearsErrorsSilently();
    void InvalidFieldTextReportsError();
    void ValidTextAfterErrorRaisesChangeOnlyForNewNumber();
    void SameNumberInOtherTextRaisesNoChange();
    void EmptiedFieldKeepsNumberAndErrorFlag();
    void EveryInvalidChangeReportsAgain();
    void EqualTextRunsNoValidation();
    void CodeMayStoreLongText();
    void AddressReadsStoredNumbersNotTexts();
    void SetValueRewritesTextWithoutEvents();
    void EventsWithoutParentHaveNullSender();
};

void FieldRulesTest::NewControlHoldsZeroAddress()
{
    Control c;
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("0.0.0.0"));
    QVERIFY(!c.Edit->GetError());
    QCOMPARE(c.Edit->GetIPValue(), 0u);
    QCOMPARE(c.Texts(), QStringLiteral("0|0|0|0"));
    QCOMPARE(c.Edit->property("IPString").toString(), QStringLiteral("0.0.0.0"));
    QCOMPARE(c.Edit->property("Error").toBool(), false);
    QCOMPARE(c.Edit->findChild<TIPFieldEdit*>(QStringLiteral("Field2")), c.Field(2));
}

void FieldRulesTest::WriteAndReadAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<quint32>("value");
    QTest::newRow("first octet in the lowest byte") << "1.2.3.4" << "1.2.3.4" << 0x04030201u;
    QTest::newRow("all ones") << "255.255.255.255" << "255.255.255.255" << 0xFFFFFFFFu;
    QTest::newRow("loose form") << "01. +2. 0x3.$4..." << "1.2.3.4" << 0x04030201u;
    QTest::newRow("high octet last") << "10.0.0.200" << "10.0.0.200" << 0xC800000Au;
}

void FieldRulesTest::WriteAndReadAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, dotted);
    QFETCH(quint32, value);
    Control c;
    c.Edit->setProperty("IPString", text);
    QCOMPARE(c.Edit->GetIPString(), dotted);
    QCOMPARE(c.Edit->GetIPValue(), value);
    QVERIFY(!c.Edit->GetError());
    // Every field shows the decimal form of its octet.
    QCOMPARE(c.Texts(), QString(dotted).replace(u'.', u'|'));
}

void FieldRulesTest::RefusedTextChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    for (const char* text : {"", "1.2.3", "1.2.3.", "1..2.3", ".1.2.3", "1.2.3.256", "1.2.3.-1",
                             "1.2.3.4x", "1.2.3.4 ", "1 .2.3.4", "a.b.c.d", "-$1.2.3.4"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void FieldRulesTest::RefusedTextChangesNothing()
{
    QFETCH(QString, text);
    Control c;
    c.Edit->SetIPString(QStringLiteral("10.20.30.40"));
    // One field in error, so that a refused write visibly keeps the error too.
    c.Field(2)->setText(QStringLiteral("999"));
    QVERIFY(c.Edit->GetError());
    c.ClearSpies();
    QSignalSpy textChanges(c.Field(0), &QLineEdit::textChanged);

    c.Edit->SetIPString(text);

    QCOMPARE(c.Texts(), QStringLiteral("10|20|999|40"));
    QVERIFY(c.Edit->GetError());
    QCOMPARE(c.Edit->GetIPString(), QString());
    QCOMPARE(c.Edit->GetIPValue(), 0u);
    QCOMPARE(textChanges.count(), 0);
    QCOMPARE(c.Changes.count(), 0);
    QCOMPARE(c.Errors.count(), 0);
    // The numbers behind the texts are untouched as well.
    c.Field(2)->setText(QStringLiteral("30"));
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("10.20.30.40"));
}

void FieldRulesTest::RewritingSameAddressChangesNothing()
{
    Control c;
    c.Edit->SetIPString(QStringLiteral("1.2.3.4"));
    // QSignalSpy is a QObject and cannot be copied, so the list holds shared pointers to the
    // spies.
    QList<std::shared_ptr<QSignalSpy>> textChanges;
    for (int i = 0; i < TIPEdit::FieldCount; ++i)
        textChanges << std::make_shared<QSignalSpy>(c.Field(i), &QLineEdit::textChanged);
    c.ClearSpies();

    c.Edit->SetIPString(QStringLiteral("1.2.3.4"));

    for (const auto& spy : textChanges)
        QCOMPARE(spy->count(), 0);
    QCOMPARE(c.Changes.count(), 0);
    QCOMPARE(c.Errors.count(), 0);
}

// SetIPString replaces every field in error and clears the flag, but reports neither a change nor
// an error.
void FieldRulesTest::WritingAddressClearsErrorsSilently()
{
    Control c;
    for (int i = 0; i < TIPEdit::FieldCount; ++i)
        c.Field(i)->setText(QStringLiteral("x"));
    QVERIFY(c.Edit->GetError());
    c.ClearSpies();

    c.Edit->SetIPString(QStringLiteral("9.8.7.6"));

    QVERIFY(!c.Edit->GetError());
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("9.8.7.6"));
    QCOMPARE(c.Changes.count(), 0);
    QCOMPARE(c.Errors.count(), 0);
}

// OnError carries the control's parent as Sender and the index of the failing field.
void FieldRulesTest::InvalidFieldTextReportsError()
{
    Control c;
    c.Edit->SetIPString(QStringLiteral("1.2.3.4"));
    c.Field(1)->setText(QStringLiteral("300"));

    QVERIFY(c.Field(1)->HasError());
    QVERIFY(c.Edit->GetError());
    QCOMPARE(c.Edit->GetIPString(), QString());
    QCOMPARE(c.Edit->GetIPValue(), 0u);
    QCOMPARE(c.Errors.count(), 1);
    QCOMPARE(c.Errors.at(0).at(0).value<QObject*>(), &c.Container);
    QCOMPARE(c.Errors.at(0).at(1).toInt(), 1);
    QCOMPARE(c.Changes.count(), 0);
    // The field keeps its last accepted number.
    QCOMPARE(c.Field(1)->Value(), quint8{2});
}

// In the first round the number goes from 0 to 30, so the valid text raises OnChange once. In the
// second round 300 then 30 lands back on the stored 30. That reports the error once but raises no
// change.
void FieldRulesTest::ValidTextAfterErrorRaisesChangeOnlyForNewNumber()
{
    Control c;
    c.Field(3)->setText(QStringLiteral("300"));
    c.Field(3)->setText(QStringLiteral("30"));
    QVERIFY(!c.Edit->GetError());
    QCOMPARE(c.Changes.count(), 1);
    QCOMPARE(c.Changes.at(0).at(0).value<QObject*>(), &c.Container);
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("0.0.0.30"));

    c.ClearSpies();
    c.Field(3)->setText(QStringLiteral("300"));
    c.Field(3)->setText(QStringLiteral("30"));
    QVERIFY(!c.Edit->GetError());
    QCOMPARE(c.Errors.count(), 1);
    QCOMPARE(c.Changes.count(), 0);
}

// Every text here parses to the stored 5, so none of them counts as a change.
void FieldRulesTest::SameNumberInOtherTextRaisesNoChange()
{
    Control c;
    c.Field(0)->setText(QStringLiteral("5"));
    c.ClearSpies();
    c.Field(0)->setText(QStringLiteral("05"));
    c.Field(0)->setText(QStringLiteral("  5"));
    c.Field(0)->setText(QStringLiteral("$5"));
    QCOMPARE(c.Changes.count(), 0);
    QCOMPARE(c.Errors.count(), 0);
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("5.0.0.0"));
}

// Clearing a field does not count as validation. It keeps the stored number, keeps the error flag,
// and raises nothing. Field 1 stays in error until the valid "7" arrives.
void FieldRulesTest::EmptiedFieldKeepsNumberAndErrorFlag()
{
    Control c;
    c.Field(0)->setText(QStringLiteral("5"));
    c.Field(1)->setText(QStringLiteral("300"));
    c.ClearSpies();

    c.Field(0)->clear();
    QCOMPARE(c.Field(0)->Value(), quint8{5});
    QVERIFY(!c.Field(0)->HasError());

    c.Field(1)->clear();
    QVERIFY(c.Field(1)->HasError());
    QVERIFY(c.Edit->GetError());
    QCOMPARE(c.Changes.count(), 0);
    QCOMPARE(c.Errors.count(), 0);

    c.Field(1)->setText(QStringLiteral("7"));
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("5.7.0.0"));
}

// Each distinct invalid text reports again, every time with the same field index 2.
void FieldRulesTest::EveryInvalidChangeReportsAgain()
{
    Control c;
    c.Field(2)->setText(QStringLiteral("300"));
    c.Field(2)->setText(QStringLiteral("3000"));
    c.Field(2)->setText(QStringLiteral("-1"));
    c.Field(2)->setText(QStringLiteral("1 "));
    QCOMPARE(c.Errors.count(), 4);
    for (const QList<QVariant>& call : std::as_const(c.Errors))
        QCOMPARE(call.at(1).toInt(), 2);
}

// Setting a field to the text it already shows must not run validation a second time.
void FieldRulesTest::EqualTextRunsNoValidation()
{
    Control c;
    c.Field(0)->setText(QStringLiteral("300"));
    c.Field(0)->setText(QStringLiteral("300"));
    // Validation of the same invalid text again would have reported twice.
    QCOMPARE(c.Errors.count(), 1);
}

// Text set from code is not cut to three characters, unlike a paste. Hex "0x1F" stores 31, and
// that new number raises OnChange.
void FieldRulesTest::CodeMayStoreLongText()
{
    Control c;
    c.Field(0)->setText(QStringLiteral("0x1F"));
    QCOMPARE(c.Field(0)->text(), QStringLiteral("0x1F"));
    QCOMPARE(c.Field(0)->Value(), quint8{31});
    QCOMPARE(c.Changes.count(), 1);
    c.Field(1)->setText(QStringLiteral("000000012"));
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("31.12.0.0"));
}

void FieldRulesTest::AddressReadsStoredNumbersNotTexts()
{
    Control c;
    c.Field(0)->setText(QStringLiteral("007"));
    c.Field(1)->setText(QStringLiteral("+8"));
    QCOMPARE(c.Edit->GetIPString(), QStringLiteral("7.8.0.0"));
    QCOMPARE(c.Edit->GetIPValue(), 0x0807u);
}

// SetValue rewrites the text in decimal and clears the field's error, without raising either
// event.
void FieldRulesTest::SetValueRewritesTextWithoutEvents()
{
    Control c;
    c.Field(0)->setText(QStringLiteral("007"));
    c.Field(1)->setText(QStringLiteral("300"));
    c.ClearSpies();

    c.Field(0)->SetValue(7);
    c.Field(1)->SetValue(200);

    QCOMPARE(c.Field(0)->text(), QStringLiteral("7"));
    QCOMPARE(c.Field(1)->text(), QStringLiteral("200"));
    QVERIFY(!c.Edit->GetError());
    QCOMPARE(c.Changes.count(), 0);
    QCOMPARE(c.Errors.count(), 0);
}

// Without a parent the events still fire, but with a null Sender.
void FieldRulesTest::EventsWithoutParentHaveNullSender()
{
    TIPEdit edit;
    QSignalSpy changes(&edit, &TIPEdit::OnChange);
    QSignalSpy errors(&edit, &TIPEdit::OnError);
    edit.Field(3)->setText(QStringLiteral("256"));
    edit.Field(3)->setText(QStringLiteral("25"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QObject*>(), nullptr);
    QCOMPARE(errors.at(0).at(1).toInt(), 3);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<QObject*>(), nullptr);
}

QTTEST_REGISTER(FieldRulesTest)
#include "FieldRulesTest.moc"
