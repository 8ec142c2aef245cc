// The main window as it starts: components, captions, layout, focus, tab
// order, the menu shortcut and maximising.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QtTest>

#include "BrowserFixture.h"
#include "IPEdit.h"
#include "QtTestRegistry.h"
#include "TButton.h"
#include "VIPU.h"

// Checks the freshly shown main window: object names, captions, fonts, pixel geometry, size
// limits, focus, tab order and key handling.
class StartupTest : public WindowTest {
    Q_OBJECT

private slots:

    void componentsCarryTheirNames();
    void startState();
    void dialogSettings();
    void geometryAndSizeLimits();
    void tabOrderSkipsHiddenControls();
    void ctrlOReachesTheMenuFromEveryControl_data();
    void ctrlOReachesTheMenuFromEveryControl();
    void enterInEdit1StartsNothing();
    void menuStatusTipsLeaveTheStatusText();
    void layoutFollowsALargerWindow();
    void maximisedWindowTakesTheScreen();

private:
};

void StartupTest::componentsCarryTheirNames()
{
    // The open dialog follows once the window has painted.
    QTRY_VERIFY(FForm->OP != nullptr);
    // Every name must resolve to a child object, so lookups by name such as those in the Ctrl+O
    // data find their widget.
    const QString names[] = {"MainMenu1", "N1", "Grid", "OP", "Button2", "ComboBox1", "Edit1",
                             "CheckBox1", "CheckBox2", "outButton", "IPEdit1", "Edit2",
                             "StatusBar1"};
    for (const QString& name : names)
        QVERIFY2(FForm->findChild<QObject*>(name) != nullptr, qPrintable(name));
    // Lookups by name must return the very objects the form exposes as members.
    QCOMPARE(FForm->findChild<QAction*>("N2"), FForm->N2);
    QCOMPARE(FForm->findChild<TStringGrid*>("Grid"), FForm->Grid);
}

void StartupTest::startState()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Brevand(诺瑞思工作室)"));
    // 8 point, in "MS Sans Serif" where installed, else a font with the
    // Chinese characters; the status bar keeps the system's font.
    QCOMPARE(FForm->font().pointSize(), 8);
    QCOMPARE(FForm->Grid->font(), FForm->font());
    const QString family = QFontInfo(FForm->font()).family();
    // Without that font family, the font in use must have a glyph for the CJK character 0x533A.
    QVERIFY2(family == QStringLiteral("MS Sans Serif") ||
                 QRawFont::fromFont(FForm->font()).supportsCharacter(QChar(0x533A)),
             qPrintable(family));
    QCOMPARE(FForm->StatusBar1->font(), QApplication::font(FForm->StatusBar1));
    QCOMPARE(FForm->N1->title(), QStringLiteral("文件(&F)"));
    QCOMPARE(FForm->N2->text(), QStringLiteral("打开(&O)"));
    // The menu item carries Ctrl+O, which ctrlOReachesTheMenuFromEveryControl presses from each
    // control.
    QCOMPARE(FForm->N2->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    QCOMPARE(FForm->ComboBox1->currentIndex(), 0);
    QCOMPARE(FForm->ComboBox1->currentText(), QStringLiteral("IP地址"));
    QCOMPARE(FForm->ComboBox1->count(), 4);
    QCOMPARE(FForm->ComboBox1->itemText(3), QStringLiteral("区域,单位"));
    QVERIFY(!FForm->ComboBox1->isEditable());
    QVERIFY(FForm->Edit1->text().isEmpty());
    QCOMPARE(FForm->Button2->text(), QStringLiteral("搜索"));
    QCOMPARE(FForm->CheckBox1->text(), QStringLiteral("完全匹配"));
    QVERIFY(!FForm->CheckBox1->isChecked());
    QCOMPARE(FForm->CheckBox2->text(), QStringLiteral("忽略大小写"));
    QVERIFY(FForm->CheckBox2->isChecked());
    QCOMPARE(FForm->outButton->text(), QStringLiteral("复制到剪贴板"));

    QVERIFY(FForm->StatusText->text().isEmpty());
    QVERIFY(FForm->StatusBar1->currentMessage().isEmpty());

    QVERIFY(FForm->IPEdit1->isHidden());
    QCOMPARE(FForm->IPEdit1->GetIPString(), QStringLiteral("0.0.0.0"));
    QVERIFY(FForm->Edit2->isHidden());

    // The heading row and one numbered data row, no record behind it.
    QCOMPARE(FForm->Grid->RowCount(), 2);
    QCOMPARE(FForm->Grid->ColCount(), 4);
    QCOMPARE(FForm->Grid->Row(), 1);
    // Widths in pixels; 64 + 198 + 242 + 248 = 752, narrower than the 818-pixel window.
    const int widths[] = {64, 198, 242, 248};
    for (int col = 0; col < 4; ++col)
        QCOMPARE(FForm->Grid->ColWidths(col), widths[col]);
    QCOMPARE(FForm->Grid->DefaultRowHeight(), 24);

    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FForm->Grid));
    // A fresh window searches from row 1, the first row under the heading.
    QCOMPARE(NextSearchRow, 1);
}

void StartupTest::dialogSettings()
{
    QFileDialog* dialog = FForm->FileDialog();
    // A widget-based dialog instead of the platform's own, so tests can find and drive its
    // children, such as fileNameEdit.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("纯真IP数据库(*.dat)")});
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("dat"));
    // Only an existing file can be accepted, which is why missingFileReachesTheErrorReport removes
    // its file only after acceptance.
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(dialog->isSizeGripEnabled());
}

void StartupTest::geometryAndSizeLimits()
{
    QCOMPARE(FForm->width(), 818);
    // The height is the menu bar plus a fixed 451 pixels for the client area and the status bar.
    QCOMPARE(FForm->height(), FForm->MainMenu1->height() + 451);
    QCOMPARE(FForm->NormalSize(), FForm->size());
    QCOMPARE(FForm->pos(), QPoint(107, 104));
    // The 19-pixel status bar runs along the window's bottom edge, across its full 818-pixel
    // width.
    QCOMPARE(FForm->StatusBar1->geometry(), QRect(0, FForm->height() - 19, 818, 19));

    const QPoint client = FForm->centralWidget()->pos();
    auto at = [&](QWidget* w) { return QRect(w->pos() - QPoint(0, 0), w->size()); };
    // Rectangles are relative to the central widget; the grid starts 40 pixels down, below the
    // search row, and is 392 pixels tall.
    QCOMPARE(at(FForm->Grid), QRect(0, 40, 818, 392));
    QCOMPARE(at(FForm->ComboBox1), QRect(13, 11, 76, 21));
    QCOMPARE(at(FForm->Edit1), QRect(96, 10, 153, 21));
    QCOMPARE(at(FForm->Button2), QRect(252, 8, 61, 25));
    QCOMPARE(at(FForm->CheckBox1), QRect(320, 13, 81, 17));
    QCOMPARE(at(FForm->CheckBox2), QRect(416, 13, 105, 17));
    QCOMPARE(at(FForm->outButton), QRect(683, 8, 110, 25));
    QCOMPARE(client.y(), FForm->MainMenu1->height());

    // Dragging the border can make the window larger, never smaller than
    // its first size.
    QCOMPARE(FForm->minimumSize(), FForm->NormalSize());
    // There is no maximum size, while a resize below the first size is clamped back to it.
    QCOMPARE(FForm->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    FForm->resize(500, 300);
    QCOMPARE(FForm->size(), FForm->NormalSize());
}

void StartupTest::tabOrderSkipsHiddenControls()
{
    const QList<QWidget*> order = {FForm->Grid, FForm->ComboBox1, FForm->Edit1, FForm->Button2,
                                   FForm->CheckBox1, FForm->CheckBox2, FForm->outButton};
    FForm->Grid->setFocus();
    // Seven Tabs from the grid visit each control in turn, and the last wraps back to the grid:
    // order[7 % 7] is order[0].
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i % order.size()]);
    }
    // Shift+Tab from the grid goes back to outButton.
    QTest::keyClick(FForm->Grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FForm->outButton));
}

void StartupTest::ctrlOReachesTheMenuFromEveryControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("Edit1") << "Edit1";
    QTest::newRow("Grid") << "Grid";
    QTest::newRow("ComboBox1") << "ComboBox1";
    QTest::newRow("outButton") << "outButton";
}

void StartupTest::ctrlOReachesTheMenuFromEveryControl()
{
    QFETCH(QString, control);
    // Ctrl+O from each control must reach N2 and open exactly one dialog, which the catcher
    // cancels.
    auto* widget = FForm->findChild<QWidget*>(control);
    widget->setFocus();
    QCOMPARE(QApplication::focusWidget(), widget);

    ModalCatcher catcher;  // cancels the dialog
    QTest::keyClick(widget, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(catcher.FileDialogs, 1);
    QVERIFY(catcher.Boxes.empty());
}

void StartupTest::enterInEdit1StartsNothing()
{
    FForm->Edit1->setFocus();
    QTest::keyClicks(FForm->Edit1, QStringLiteral("1.2.3.4"));
    ModalCatcher catcher;
    // Neither Return nor Enter in Edit1 starts a search: no box opens and no status text is
    // written.
    QTest::keyClick(FForm->Edit1, Qt::Key_Return);
    QTest::keyClick(FForm->Edit1, Qt::Key_Enter);
    QVERIFY(catcher.Boxes.empty());
    QVERIFY(FForm->StatusText->text().isEmpty());
}

void StartupTest::menuStatusTipsLeaveTheStatusText()
{
    FForm->StatusText->setText(QStringLiteral("查询耗时: 5毫秒"));
    // An empty status tip, such as menus send, must neither clear nor hide StatusText.
    QStatusTipEvent tip(QString{});
    QApplication::sendEvent(FForm, &tip);
    QCOMPARE(FForm->StatusText->text(), QStringLiteral("查询耗时: 5毫秒"));
    QVERIFY(FForm->StatusText->isVisible());
}

void StartupTest::layoutFollowsALargerWindow()
{
    FForm->resize(1200, 800);
    QTRY_COMPARE(FForm->width(), 1200);
    const int clientHeight = FForm->centralWidget()->height();
    // The grid stretches with the window, keeping its 40-pixel top, and reaches down to the status
    // bar.
    QCOMPARE(FForm->Grid->geometry(), QRect(0, 40, 1200, clientHeight - 40));
    QCOMPARE(FForm->Grid->geometry().bottom() + 1, FForm->StatusBar1->y() - FForm->centralWidget()->y());
    // outButton stays anchored 25 pixels from the right edge, at x = 1200 - 25 - 110 = 1065, while
    // Edit1 keeps its place.
    QCOMPARE(FForm->outButton->geometry(), QRect(1200 - 25 - 110, 8, 110, 25));
    QCOMPARE(FForm->Edit1->geometry(), QRect(96, 10, 153, 21));
    QCOMPARE(FForm->StatusBar1->width(), 1200);
}

void StartupTest::maximisedWindowTakesTheScreen()
{
    FForm->showMaximized();
    QTRY_VERIFY(FForm->isMaximized());
    const QSize frame = FForm->frameGeometry().size() - FForm->size();
    // The available screen area minus the frame is the client size the maximised window should
    // reach.
    const QSize room = FForm->screen()->availableGeometry().size() - frame;
    QTRY_COMPARE(FForm->size(), room);
    const int clientHeight = FForm->centralWidget()->height();
    QCOMPARE(FForm->Grid->geometry(), QRect(0, 40, room.width(), clientHeight - 40));
    QCOMPARE(FForm->outButton->x() + 110 + 25, room.width());
    QCOMPARE(FForm->ComboBox1->pos(), QPoint(13, 11));

    FForm->showNormal();
    QTRY_VERIFY(!FForm->isMaximized());
    // Restoring the window returns it to NormalSize and the grid to its first rectangle.
    QTRY_COMPARE(FForm->size(), FForm->NormalSize());
    QCOMPARE(FForm->Grid->geometry(), QRect(0, 40, 818, 392));
}

QTTEST_REGISTER(StartupTest)
#include "StartupTest.moc"
