// The baseline of the start-up benchmark: the least a Qt Widgets program does
// to show a window, an empty QMainWindow; of Qt's own size, or of the size
// given as WIDTHxHEIGHT, so that what a window's size alone costs (its
// backing store, the X server's copy of it) can be told from the rest.
#include <QApplication>
#include <QMainWindow>
#include <QString>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1) {
        const QStringList size = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        if (size.size() == 2)
            window.resize(size[0].toInt(), size[1].toInt());
    }
    window.show();
    return QApplication::exec();
}
