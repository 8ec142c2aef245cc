// The Windows GUI test program: runs one registered QtTest class, named as
// its first argument (the further arguments go to QtTest), or every class in
// turn. ctest starts it once for each class, under that class's name.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "QtTestRegistry.h"

namespace {

std::map<std::string, WindowsGuiTests::RunClass>& Classes()
{
    static std::map<std::string, WindowsGuiTests::RunClass> classes;
    return classes;
}

}  // namespace

int WindowsGuiTests::Add(const char* name, RunClass run)
{
    Classes()[name] = run;
    return 0;
}

int main(int argc, char* argv[])
{
    // As QTEST_MAIN sets up for one class.
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);

    std::vector<char*> qtestArgs{argv[0]};
    const char* only = nullptr;
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        qtestArgs.insert(qtestArgs.end(), argv + 2, argv + argc);
    } else {
        qtestArgs.insert(qtestArgs.end(), argv + 1, argv + argc);
    }
    const int qtestArgc = int(qtestArgs.size());

    if (only != nullptr) {
        const auto found = Classes().find(only);
        if (found == Classes().end()) {
            std::fprintf(stderr, "%s: no test class %s; the classes are:\n", argv[0], only);
            for (const auto& [name, run] : Classes())
                std::fprintf(stderr, "  %s\n", name.c_str());
            return 2;
        }
        return found->second(qtestArgc, qtestArgs.data());
    }
    int failedClasses = 0;
    for (const auto& [name, run] : Classes()) {
        if (run(qtestArgc, qtestArgs.data()) != 0)
            ++failedClasses;
    }
    return failedClasses;
}
