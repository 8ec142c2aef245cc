// What the parts of the module share: its types, its exception and the
// ipaddress classes, made once when the module is imported.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <norrith.h>

namespace pynorrith {

struct ModuleState {
    PyTypeObject* RecordType = nullptr;
    PyTypeObject* DatabaseType = nullptr;
    PyTypeObject* IteratorType = nullptr;
    PyObject* InvalidDatabaseError = nullptr;
    PyObject* IPv4Address = nullptr;
    PyObject* IPv6Address = nullptr;
};

// One module per process: CPython imports an extension module once.
extern ModuleState State;

}  // namespace pynorrith
