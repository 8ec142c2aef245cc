// Every box the window shows: its title, and a width that leaves the window
// manager room to show that title whole.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "BrowserFixture.h"
#include "DesktopIntegration.h"
#include "MessageBox.h"
#include "QtTestRegistry.h"
#include "TApplication.h"
#include "TButton.h"
#include "VIPU.h"
#include "norrith.h"

namespace {

enum class Box { InvalidAddress, NothingFound, NoDatabase, ErrorReport };

// Beside its text a title needs room for the title bar's icon, buttons and
// padding. Under openbox's default theme at 100% that is at least 128
// pixels: a box 121 wide there showed "抱歉" as "...", one 151 wide whole.
constexpr int TitleBarRoom = 128;

int TitleTextWidth(const QString& title, QFont font)
{
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title);
}

} // namespace

Q_DECLARE_METATYPE(Box)

class BoxTitleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void boxIsTitledAndWideEnoughForItsTitle_data();
    void boxIsTitledAndWideEnoughForItsTitle();

private:
    TestFiles FFiles;
};

void BoxTitleTest::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Brevand"));
}

void BoxTitleTest::boxIsTitledAndWideEnoughForItsTitle_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("title");
    QTest::newRow("invalid address") << Box::InvalidAddress << QStringLiteral("抱歉");
    QTest::newRow("no more matches") << Box::NothingFound << QStringLiteral("抱歉");
    QTest::newRow("not a database") << Box::NoDatabase << QStringLiteral("抱歉");
    QTest::newRow("error report") << Box::ErrorReport << QStringLiteral("Brevand");
}

void BoxTitleTest::boxIsTitledAndWideEnoughForItsTitle()
{
    QFETCH(Box, box);
    QFETCH(QString, title);
    TForm1 form;
    auto* desktop = new DesktopIntegration(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    LoadQQWry(FFiles.Database({Rec(Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "示例区域", "示例网络")})
                  .toLocal8Bit()
                  .constData());
    form.Grid->SetRowCount(GetIPCount() + 1);

    ModalCatcher catcher;
    switch (box) {
    case Box::InvalidAddress:
        form.Edit1->setText(QStringLiteral("1.2.3"));
        form.Button2Click(form.Button2);
        break;
    case Box::NothingFound:
        form.ComboBox1->setCurrentIndex(1);
        form.Edit1->setText(QStringLiteral("不在其中"));
        form.Button2Click(form.Button2);
        break;
    case Box::NoDatabase:
        form.OpenDatabase(FFiles.Raw(std::string(12, '\x7f'), QStringLiteral("broken.dat")));
        break;
    case Box::ErrorReport:
        desktop->OpenAtStart(FFiles.Dir() + QStringLiteral("/missing.dat"));
        break;
    }
    QTRY_COMPARE(catcher.Boxes.size(), std::size_t(1));
    const SeenBox& seen = catcher.Boxes.front();
    QCOMPARE(seen.Title, title);
    const int needed = TitleTextWidth(title, seen.Font) + TitleBarRoom;
    QVERIFY2(seen.Width >= needed, qPrintable(QStringLiteral("%1 wide, needs %2").arg(seen.Width).arg(needed)));
}

QTTEST_REGISTER(BoxTitleTest)
#include "BoxTitleTest.moc"
