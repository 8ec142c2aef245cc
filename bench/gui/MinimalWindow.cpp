// The baseline of the start-up benchmark: the least a Qt Widgets program does
// to show a window, an empty QMainWindow.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    return QApplication::exec();
}
