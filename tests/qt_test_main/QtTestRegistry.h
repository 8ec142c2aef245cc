// The QtTest classes of one test program, each registered by its own file in
// place of a QTEST_MAIN of its own. Many classes then share one program, one
// link and one set of compiled Qt headers, while ctest still runs each class
// in a process of its own: `qt_tests CLASS [QtTest options]`.
#pragma once

#include <memory>
#include <vector>

#include <QObject>

namespace QtTestRegistry {

// The application a class runs in, as QTEST_MAIN, QTEST_GUILESS_MAIN and
// QTEST_APPLESS_MAIN would make it.
enum class Application { Widgets, Guiless, None };

struct Entry {
    const char* Name;
    Application Kind;
    std::unique_ptr<QObject> (*Create)();
};

std::vector<Entry>& Entries();

template <class TestClass>
std::unique_ptr<QObject> Create()
{
    return std::make_unique<TestClass>();
}

struct Registration {
    Registration(const char* name, Application kind, std::unique_ptr<QObject> (*create)())
    {
        Entries().push_back({name, kind, create});
    }
};

}  // namespace QtTestRegistry

#define QTTEST_REGISTER_AS(TestClass, Kind)                                         \
    static const QtTestRegistry::Registration TestClass##Registration{               \
        #TestClass, QtTestRegistry::Application::Kind, &QtTestRegistry::Create<TestClass>};

// Drop-in replacements for QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.
#define QTTEST_REGISTER(TestClass) QTTEST_REGISTER_AS(TestClass, Widgets)
#define QTTEST_REGISTER_GUILESS(TestClass) QTTEST_REGISTER_AS(TestClass, Guiless)
#define QTTEST_REGISTER_APPLESS(TestClass) QTTEST_REGISTER_AS(TestClass, None)
