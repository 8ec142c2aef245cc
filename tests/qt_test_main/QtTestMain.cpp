// The main of a program of registered QtTest classes:
//   PROGRAM CLASS [QtTest options]   runs one class, as its own QTEST_MAIN would
//   PROGRAM --list                   names the classes, one a line
// Each class gets a fresh process from ctest, so that no application state,
// window or setting of one class reaches the next.
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

#include "QtTestRegistry.h"

namespace {

const QtTestRegistry::Entry* FindEntry(const char* name)
{
    for (const QtTestRegistry::Entry& entry : QtTestRegistry::Entries())
        if (std::strcmp(entry.Name, name) == 0)
            return &entry;
    return nullptr;
}

int RunEntry(const QtTestRegistry::Entry& entry, int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    switch (entry.Kind) {
    case QtTestRegistry::Application::Widgets:
        app = std::make_unique<QApplication>(argc, argv);
        app->setAttribute(Qt::AA_Use96Dpi, true);
        break;
    case QtTestRegistry::Application::Guiless:
        app = std::make_unique<QCoreApplication>(argc, argv);
        break;
    case QtTestRegistry::Application::None:
        break;
    }
    std::unique_ptr<QObject> test = entry.Create();
    return QTest::qExec(test.get(), argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const QtTestRegistry::Entry& entry : QtTestRegistry::Entries())
            std::printf("%s\n", entry.Name);
        return 0;
    }
    const QtTestRegistry::Entry* entry = argc >= 2 ? FindEntry(argv[1]) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "usage: %s CLASS [QtTest options]; %s --list names the classes\n", argv[0], argv[0]);
        return 2;
    }
    // QtTest sees the program's name and the options, as under QTEST_MAIN.
    argv[1] = argv[0];
    return RunEntry(*entry, argc - 1, argv + 1);
}
