// The style whose extension-button arrows are read when first drawn: the
// same pictures as the style it wraps, in the direction of the time of
// asking, and no image format plugin loaded by a menu bar before then.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "DeferredIconStyle.h"
#include "QtTestRegistry.h"

namespace {

// Draws the icon at 16×16 and converts the result to ARGB32, so two icons compare by their pixels
// whatever pixmap format each source produced.
QImage Picture(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

#ifdef Q_OS_LINUX
// Whether any image format plugin is mapped into this process.
bool ImagePluginLoaded()
{
    // Every file mapped into the process appears in /proc/self/maps with its path, so a loaded
    // plugin shows up as a line containing its imageformats folder; if the file cannot be read, no
    // plugin counts as loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/imageformats/");
}
#endif

} // namespace

class DeferredIconStyleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // First: the other cases load the plugins, which stay loaded.
    void menuBarLoadsNoImagePluginUntilItsArrowIsDrawn();
    void arrowsAreTheBaseStylesPictures_data();
    void arrowsAreTheBaseStylesPictures();
    void otherIconsComeStraightFromTheBaseStyle();

private:
    // Name of the application's style at start; every case wraps it and compares the wrapper
    // against it.
    QString FStyleName;
};

void DeferredIconStyleTest::initTestCase()
{
    FStyleName = QApplication::style()->name();
    // The wrapper becomes the application's style, so widgets created in later cases, such as the
    // menu bar's extension button, take their icons through it.
    QApplication::setStyle(new DeferredIconStyle(FStyleName));
}

void DeferredIconStyleTest::menuBarLoadsNoImagePluginUntilItsArrowIsDrawn()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the process's mappings from /proc");
#else
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    // With no plugins installed, none could load later either, and the case would prove nothing.
    if (plugins.entryList(QDir::Files).isEmpty())
        QSKIP("no image format plugins installed");
    QVERIFY(!ImagePluginLoaded());

    QMenuBar bar;
    bar.addMenu(QStringLiteral("File"));
    bar.resize(bar.sizeHint());
    // Building and sizing the bar creates its extension button, yet no plugin may be mapped yet.
    QVERIFY(!ImagePluginLoaded());

    auto* extension = bar.findChild<QToolButton*>();
    QVERIFY(extension != nullptr);
    QVERIFY(!extension->icon().isNull());
    // Turning the icon into a pixmap is what reads the picture; only then may a plugin appear.
    QVERIFY(!extension->icon().pixmap(QSize(16, 16)).isNull());
    QVERIFY(ImagePluginLoaded());
#endif
}

void DeferredIconStyleTest::arrowsAreTheBaseStylesPictures_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<bool>("inOption");

    QTest::newRow("menu bar, left to right") << int(QStyle::SP_ToolBarHorizontalExtensionButton)
                                             << Qt::LeftToRight << false;
    // The direction can come from the application or from the option passed in, and both
    // right-to-left rows must match what the base style gives for that direction.
    QTest::newRow("menu bar, right to left application")
        << int(QStyle::SP_ToolBarHorizontalExtensionButton) << Qt::RightToLeft << false;
    QTest::newRow("menu bar, right to left option")
        << int(QStyle::SP_ToolBarHorizontalExtensionButton) << Qt::RightToLeft << true;
    QTest::newRow("vertical tool bar") << int(QStyle::SP_ToolBarVerticalExtensionButton)
                                       << Qt::LeftToRight << false;
}

// The direction counts as it was when the icon was asked for, not when it is
// drawn.
void DeferredIconStyleTest::arrowsAreTheBaseStylesPictures()
{
    QFETCH(int, which);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(bool, inOption);
    const auto pixmap = static_cast<QStyle::StandardPixmap>(which);
    // A fresh, unwrapped instance of the same style supplies the expected pictures;
    // QStyleFactory::create hands it to the caller, so unique_ptr deletes it.
    const std::unique_ptr<QStyle> base(QStyleFactory::create(FStyleName));
    QVERIFY(base != nullptr);
    DeferredIconStyle style(FStyleName);

    QStyleOption option;
    option.direction = direction;
    QIcon deferred;
    QIcon expected;
    if (inOption) {
        deferred = style.standardIcon(pixmap, &option);
        expected = base->standardIcon(pixmap, &option);
    } else {
        QGuiApplication::setLayoutDirection(direction);
        deferred = style.standardIcon(pixmap);
        expected = base->standardIcon(pixmap);
        // The direction is reset before Picture draws either icon, so a wrapper that read the
        // direction at draw time would give the wrong arrow.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    QVERIFY(!Picture(expected).isNull());
    QCOMPARE(Picture(deferred), Picture(expected));
    // The available sizes must match as well, not only the one 16×16 picture.
    QCOMPARE(deferred.availableSizes(), expected.availableSizes());
}

void DeferredIconStyleTest::otherIconsComeStraightFromTheBaseStyle()
{
    const std::unique_ptr<QStyle> base(QStyleFactory::create(FStyleName));
    DeferredIconStyle style(FStyleName);
    // Three standard pixmaps that are not extension arrows, compared only by their 16×16 pictures.
    for (const auto pixmap : {QStyle::SP_ArrowUp, QStyle::SP_DialogOkButton, QStyle::SP_FileIcon})
        QCOMPARE(Picture(style.standardIcon(pixmap)), Picture(base->standardIcon(pixmap)));
}

QTTEST_REGISTER(DeferredIconStyleTest)
#include "DeferredIconStyleTest.moc"
