// The module norrith: its types, its exception and open().
#include "Database.h"
#include "Iterator.h"
#include "Module.h"
#include "Record.h"

namespace pynorrith {

// Filled once by PyInit_norrith and read through this global by every type. The definition below
// has size -1, so the module keeps no per-module state.
ModuleState State;

namespace {

// Calls the Database type itself, so open() accepts exactly the arguments Database() does and
// raises the same errors.
PyObject* Open(PyObject*, PyObject* args, PyObject* kwargs) {
    return PyObject_Call(reinterpret_cast<PyObject*>(State.DatabaseType), args, kwargs);
}

PyMethodDef Functions[] = {
    {"open", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Open)), METH_VARARGS | METH_KEYWORDS,
     "open(path, encoding='utf-8')\n--\n\n"
     "Opens a QQWry database: the same as Database(path, encoding)."},
    {nullptr, nullptr, 0, nullptr}};

const char ModuleDoc[] =
    "IPv4 location databases in the QQWry .dat format, read by the Norrith library.\n\n"
    "    import norrith\n"
    "    with norrith.open('qqwry.dat') as db:\n"
    "        r = db.lookup('192.0.2.1')      # a Record, or None\n"
    "        print(r.index, r.first, r.last, r.region, r.org)\n"
    "        db.lookup_many(addresses)       # one Record or None per address\n"
    "        for r in db.search('example', fields='org'):\n"
    "            ...\n\n"
    "Addresses are dotted str, int or ipaddress.IPv4Address. Texts are str, or\n"
    "bytes in GBK as the file holds them with encoding='gbk'. A Database may be\n"
    "shared by threads: lookup_many, search and opening run without the GIL.";

PyModuleDef Definition = {PyModuleDef_HEAD_INIT, "norrith", ModuleDoc, -1, Functions, nullptr, nullptr, nullptr,
                          nullptr};

// A null type means its creation already failed with an error set, and counts as a failure just
// like a failed add.
bool AddType(PyObject* module, PyTypeObject* type) {
    return type && PyModule_AddType(module, type) == 0;
}

}  // namespace

}  // namespace pynorrith

PyMODINIT_FUNC PyInit_norrith(void) {
    using pynorrith::State;
    PyObject* module = PyModule_Create(&pynorrith::Definition);
    if (!module) return nullptr;
    // A failed import leaves both classes null. The combined check below then fails the import
    // with that error still pending.
    PyObject* ipaddress = PyImport_ImportModule("ipaddress");
    if (ipaddress) {
        State.IPv4Address = PyObject_GetAttrString(ipaddress, "IPv4Address");
        State.IPv6Address = PyObject_GetAttrString(ipaddress, "IPv6Address");
        Py_DECREF(ipaddress);
    }
    // Every part is made before any is checked, and a null from any of them fails the single test
    // that follows.
    State.RecordType = pynorrith::MakeRecordType(module);
    State.DatabaseType = pynorrith::MakeDatabaseType(module);
    State.IteratorType = pynorrith::MakeIteratorType(module);
    State.InvalidDatabaseError =
        PyErr_NewExceptionWithDoc("norrith.InvalidDatabaseError",
                                  "The file is not a valid QQWry database: a header or index rule is broken.",
                                  PyExc_ValueError, nullptr);
    if (!State.IPv4Address || !State.IPv6Address || !pynorrith::AddType(module, State.RecordType) ||
        !pynorrith::AddType(module, State.DatabaseType) || !pynorrith::AddType(module, State.IteratorType) ||
        !State.InvalidDatabaseError ||
        PyModule_AddObjectRef(module, "InvalidDatabaseError", State.InvalidDatabaseError) < 0 ||
        PyModule_AddStringConstant(module, "__version__", NORRITH_PYTHON_VERSION) < 0) {
        // Releasing the module and returning null makes the import raise whichever error is
        // pending.
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
