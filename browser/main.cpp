// Brevand: browses and searches a QQWry IP location database.
#include <QApplication>
#include <QIcon>

#include "CommandLineOptions.h"
#include "DeferredIconStyle.h"
#include "DesktopIntegration.h"
#include "FirstPaintQueue.h"
#include "FontconfigWarmUp.h"
#include "QtChineseTexts.h"
#include "VIPU.h"

int main(int argc, char* argv[])
{
    // Before the application object: --help and --version need no display.
    const CommandLineOptions options =
        CommandLineOptions::Parse(CommandLineOptions::ArgumentsOf(argc, argv));
    if (options.Do != CommandLineOptions::Action::Run)
        return options.Answer();

    const FontconfigWarmUp fonts;

    // Qt's own options are not taken from the command line: a file named
    // like one ("-style") must reach the window as it was given.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevand"));
    QtChineseTexts::Install(app);
    // The menu bar's hidden extension button would load every image format
    // plugin for its arrow before the window paints.
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()->name()));

    TForm1 form;
    auto* desktop = new DesktopIntegration(&form);
    // Reading the icon's pictures can wait: the window manager shows the
    // icon as soon as it is there.
    FirstPaintQueue::Of(&form)->Then(&form, [] {
        QIcon icon;
        icon.addFile(QStringLiteral(":/brevand/brevand-32.png"), QSize(32, 32));
        icon.addFile(QStringLiteral(":/brevand/brevand-16.png"), QSize(16, 16));
        QApplication::setWindowIcon(icon);
    });
    form.show();
    if (!options.File.isEmpty())
        desktop->OpenAtStart(options.File);
    QApplication::exec();
    // Closing the main window is the one way out, and it is no failure.
    return 0;
}
