// Prints the width in pixels, at 96 dpi, of each TEXT set in the bold font
// FAMILY of POINTS points: the room a window manager's title takes, for the
// desktop session's check that a box is wide enough for its title.
//
//     title_text_width FAMILY POINTS TEXT...
#include <cstdio>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: title_text_width FAMILY POINTS TEXT...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont font(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]).toInt());
    font.setBold(true);
    const QFontMetrics metrics(font);
    for (int i = 3; i < argc; ++i)
        std::printf("%d\n", metrics.horizontalAdvance(QString::fromLocal8Bit(argv[i])));
    return 0;
}
