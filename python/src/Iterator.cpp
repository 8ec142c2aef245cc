/*
 * Iterates a Database one library call per step. A record iterator walks numbers with norrith_get,
 * and a search iterator resumes norrith_search after each match. Both keep a reference to the
 * Database and check CheckOpen on each step, so a close() between steps ends them with ValueError.
 * Next holds the position, and 0 marks an iterator that has finished.
 */
#include "Iterator.h"

namespace pynorrith {
namespace {

struct IteratorObject {
    PyObject_HEAD
    DatabaseObject* Db;
    PyObject* Text;  // null for every record
    unsigned Mode;
    // A record iterator starts at 1, and a search iterator starts at the caller's start.
    uint32_t Next;   // the record number the next step starts at; 0 once done
};

IteratorObject* AsIterator(PyObject* self) { return reinterpret_cast<IteratorObject*>(self); }

void IteratorDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    Py_XDECREF(AsIterator(self)->Db);
    Py_XDECREF(AsIterator(self)->Text);
    PyObject_GC_Del(self);
    Py_DECREF(type);
}

// Only the Database is visited: Text is a bytes object and holds no references that could form a
// cycle.
int IteratorTraverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(reinterpret_cast<PyObject*>(AsIterator(self)->Db));
    return 0;
}

PyObject* NextRecord(IteratorObject* it) {
    norrith_record record;
    // A failing norrith_get marks the end. A null return without an exception set is how
    // tp_iternext signals StopIteration.
    if (!norrith_get(it->Db->Handle, it->Next, &record)) {
        it->Next = 0;
        return nullptr;
    }
    ++it->Next;
    return RecordOf(it->Db, record);
}

// A search may scan the whole file: it runs without the GIL.
PyObject* NextMatch(IteratorObject* it) {
    // Counted before the GIL is released, so a close() from another thread leaves the handle open
    // until this use ends.
    HandleUse use(it->Db);
    norrith_record record;
    uint32_t found = 0;
    // Taken while the GIL is still held, because no Python API may be called between the two
    // thread macros.
    const char* text = PyBytes_AS_STRING(it->Text);
    Py_BEGIN_ALLOW_THREADS
    found = norrith_search(it->Db->Handle, it->Next, text, it->Mode, &record);
    Py_END_ALLOW_THREADS
    if (found == 0 || found == UINT32_MAX) {
        it->Next = 0;
        return nullptr;
    }
    // The next search resumes after the match: a match at 42 makes the next step search from 43.
    it->Next = found + 1;
    return RecordOf(it->Db, record);
}

PyObject* IteratorNext(PyObject* self) {
    IteratorObject* it = AsIterator(self);
    // Tested before CheckOpen, so a finished iterator keeps raising StopIteration even after its
    // Database is closed.
    if (it->Next == 0) return nullptr;
    if (!CheckOpen(it->Db)) return nullptr;
    return it->Text ? NextMatch(it) : NextRecord(it);
}

// Takes the caller's reference to text and releases it if allocation fails, so the caller never
// frees text itself.
PyObject* NewIterator(DatabaseObject* db, PyObject* text, unsigned mode, uint32_t start) {
    auto* it = PyObject_GC_New(IteratorObject, State.IteratorType);
    if (!it) {
        Py_XDECREF(text);
        return nullptr;
    }
    Py_INCREF(db);
    it->Db = db;
    it->Text = text;
    it->Mode = mode;
    it->Next = start;
    PyObject_GC_Track(it);
    return reinterpret_cast<PyObject*>(it);
}

}  // namespace

PyTypeObject* MakeIteratorType(PyObject* module) {
    PyType_Slot slots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(IteratorDealloc)},
                           {Py_tp_traverse, reinterpret_cast<void*>(IteratorTraverse)},
                           {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
                           {Py_tp_iternext, reinterpret_cast<void*>(IteratorNext)},
                           {Py_tp_doc, const_cast<char*>("Records of a Database, one library call a step.")},
                           {0, nullptr}};
    PyType_Spec shape = {"norrith.RecordIterator", sizeof(IteratorObject), 0,
                        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_IMMUTABLETYPE |
                            Py_TPFLAGS_DISALLOW_INSTANTIATION,
                        slots};
    return reinterpret_cast<PyTypeObject*>(PyType_FromModuleAndSpec(module, &shape, nullptr));
}

PyObject* NewRecordIterator(DatabaseObject* db) { return NewIterator(db, nullptr, 0, 1); }

PyObject* NewSearchIterator(DatabaseObject* db, PyObject* text, unsigned mode, uint32_t start) {
    return NewIterator(db, text, mode, start);
}

}  // namespace pynorrith
