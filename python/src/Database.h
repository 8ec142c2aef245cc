// norrith.Database: one open handle, with the calls of norrith.h as methods.
#pragma once

#include "Module.h"
#include "RecordCache.h"

namespace pynorrith {

struct DatabaseObject {
    PyObject_HEAD
    norrith_db* Handle;   // null once closed
    RecordCache* Cache;   // of this handle; freed with it
    bool Utf8;
    bool Closing;         // close() came while calls without the GIL still read the handle
    Py_ssize_t Users;     // those calls; changed only with the GIL held
    PyObject* Path;       // as given, after os.fspath
    long long Size;
};

PyTypeObject* MakeDatabaseType(PyObject* module);

// False, with ValueError set, when the database is closed.
bool CheckOpen(DatabaseObject* db);

// The Record of a record the handle gave (a new reference), or null with an
// error set.
inline PyObject* RecordOf(DatabaseObject* db, const norrith_record& record) { return db->Cache->Get(record); }

// A use of the handle by a call that lets go of the GIL. A close() in the
// meantime leaves the handle open until the last use ends, so that the
// texts the call got stay readable until it has copied them. Made and ended
// with the GIL held.
class HandleUse {
public:
    explicit HandleUse(DatabaseObject* db) : FDb(db) { ++db->Users; }
    ~HandleUse();
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;

private:
    DatabaseObject* FDb;
};

}  // namespace pynorrith
