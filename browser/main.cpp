// Brevand: browses and searches a QQWry IP location database.
#include <QApplication>
#include <QIcon>

#include "VIPU.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevand"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/brevand/brevand-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/brevand/brevand-16.png"), QSize(16, 16));
    QApplication::setWindowIcon(icon);

    TForm1 form;
    form.show();
    QApplication::exec();
    // Closing the main window is the one way out, and it is no failure.
    return 0;
}
