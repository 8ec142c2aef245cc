// Keys on the window's controls: Enter on a focused button clicks it while
// the window keeps no default button, and Shift with the arrows in the grid
// moves the row that the search and the copy take.
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <string>

#include "BrowserFixture.h"
#include "QtTestRegistry.h"
#include "TButton.h"
#include "VIPU.h"
#include "norrith.h"

class ButtonAndGridKeysTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();

    void enterOnAFocusedButtonClicksIt_data();
    void enterOnAFocusedButtonClicksIt();
    void enterElsewhereClicksNothing();
    void shiftArrowsMoveTheRowThatCommandsTake();

private:
    void PrepareWindow() override;

    TestFiles FFiles;
};

// The database loads once for the whole class; each test function still gets a new window.
void ButtonAndGridKeysTest::initTestCase()
{
    // Records 1..20 cover 10.i.0.0/16 with the texts "地区" and "单位i".
    std::vector<qqwry::WriterRecord> records;
    for (int i = 1; i <= 20; ++i) {
        const std::string org = "单位" + std::to_string(i);
        records.push_back(Rec(Ip(10, i, 0, 0), Ip(10, i, 255, 255), "地区", org.c_str()));
    }
    QVERIFY(LoadQQWry(QFile::encodeName(FFiles.Database(records)).constData()));
}

void ButtonAndGridKeysTest::PrepareWindow()
{
    FForm->Grid->SetRowCount(GetIPCount() + 1);
}

void ButtonAndGridKeysTest::enterOnAFocusedButtonClicksIt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    // Both keys are checked; the keypad Enter is sent with the keypad modifier, as a real keypad
    // sends it.
    QTest::newRow("Button2, Return") << "Button2" << int(Qt::Key_Return);
    QTest::newRow("Button2, keypad Enter") << "Button2" << int(Qt::Key_Enter);
    QTest::newRow("outButton, Return") << "outButton" << int(Qt::Key_Return);
    QTest::newRow("outButton, keypad Enter") << "outButton" << int(Qt::Key_Enter);
}

void ButtonAndGridKeysTest::enterOnAFocusedButtonClicksIt()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    auto* pushButton = FForm->findChild<QPushButton*>(button);
    // Row 3 is the current row before the key, so a search lands past it and a copy takes it.
    FForm->ComboBox1->setCurrentIndex(2);  // "单位"
    FForm->Edit1->setText(QStringLiteral("单位5"));
    FForm->Grid->SetRow(3);
    pushButton->setFocus(Qt::TabFocusReason);
    QSignalSpy clicks(pushButton, &QPushButton::clicked);

    // Any message box a key raised would be recorded here; none is expected.
    ModalCatcher catcher;
    QTest::keyClick(pushButton, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(catcher.Boxes.empty());
    if (button == QStringLiteral("Button2")) {
        // The search finds record 5, the first match of "单位5" after row 3.
        QCOMPARE(FForm->Grid->Row(), 5);
    } else {
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("10.3.0.0 - 10.3.255.255\t地区\t单位3"));
    }
}

void ButtonAndGridKeysTest::enterElsewhereClicksNothing()
{
    QSignalSpy searches(FForm->Button2, &QPushButton::clicked);
    QSignalSpy copies(FForm->outButton, &QPushButton::clicked);
    FForm->ComboBox1->setCurrentIndex(2);
    // Each button has had the focus, which makes a default button of an
    // auto-default one in a dialog.
    FForm->Button2->setFocus(Qt::TabFocusReason);
    FForm->outButton->setFocus(Qt::TabFocusReason);
    FForm->Edit1->setFocus(Qt::TabFocusReason);
    FForm->Edit1->setText(QStringLiteral("单位5"));
    FForm->Grid->SetRow(3);

    ModalCatcher catcher;
    // Both Return and keypad Enter go to each of the three controls that are not buttons.
    for (QWidget* widget : {static_cast<QWidget*>(FForm->Edit1), static_cast<QWidget*>(FForm->Grid),
                            static_cast<QWidget*>(FForm->ComboBox1)}) {
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClick(widget, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QCOMPARE(searches.count(), 0);
    QCOMPARE(copies.count(), 0);
    QVERIFY(catcher.Boxes.empty());
    // The current row, the status line and the default flags all remain as set before the keys.
    QCOMPARE(FForm->Grid->Row(), 3);
    QVERIFY(FForm->StatusText->text().isEmpty());
    QVERIFY(!FForm->Button2->isDefault());
    QVERIFY(!FForm->outButton->isDefault());
}

void ButtonAndGridKeysTest::shiftArrowsMoveTheRowThatCommandsTake()
{
    FForm->Grid->SetRow(10);
    // The search's next row, one past the current row, so the test can see it follow the keys.
    NextSearchRow = 11;
    FForm->Grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(FForm->Grid, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(FForm->Grid, Qt::Key_Up, Qt::ShiftModifier);
    // Two rows up from 10, while the selection keeps row 10 as its anchor and bottom.
    QCOMPARE(FForm->Grid->Row(), 8);
    QCOMPARE(FForm->Grid->Selection().Top, 8);
    QCOMPARE(FForm->Grid->Selection().Bottom, 10);
    // After Shift and the arrows the next search starts at the current row itself, not the row
    // below it.
    QCOMPARE(NextSearchRow, 8);

    QTest::mouseClick(FForm->outButton, Qt::LeftButton);
    // The copy takes only the current row, record 8, not the whole selection from 8 to 10.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10.8.0.0 - 10.8.255.255\t地区\t单位8"));
}

QTTEST_REGISTER(ButtonAndGridKeysTest)
#include "ButtonAndGridKeysTest.moc"
