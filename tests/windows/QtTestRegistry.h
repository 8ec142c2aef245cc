// Forced into every source of the Windows GUI test program (-include), ahead
// of the test's own includes: QTEST_MAIN then registers the class with the program
// instead of defining a main() of its own, so that the QtTest classes of the
// window, written as programs of their own for Linux, link into one program
// for Windows, where each test program costs a link against static Qt.
#pragma once

#include <QApplication>
#include <QtTest>

namespace WindowsGuiTests {

using RunClass = int (*)(int argc, char** argv);

// Registers the class `name`; run() runs it as QTest::qExec would.
int Add(const char* name, RunClass run);

template <class TestObject>
int Run(int argc, char** argv)
{
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace WindowsGuiTests

// <QtTest> is included above, so its own definitions never come back.
#undef QTEST_MAIN
#undef QTEST_APPLESS_MAIN
#define QTEST_MAIN(TestObject)                                                              \
    [[maybe_unused]] static const int windowsGuiTestRegistered##TestObject =              \
        WindowsGuiTests::Add(#TestObject, &WindowsGuiTests::Run<TestObject>);
#define QTEST_APPLESS_MAIN(TestObject) QTEST_MAIN(TestObject)
