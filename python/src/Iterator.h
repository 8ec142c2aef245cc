// The iterators of a Database: every record in order, and the matches of a
// search, each a call of the library per step.
#pragma once

#include "Database.h"

namespace pynorrith {

PyTypeObject* MakeIteratorType(PyObject* module);

// Every record from number 1 on.
PyObject* NewRecordIterator(DatabaseObject* db);

// The records that norrith_search finds for `text` (bytes in the handle's
// encoding, whose reference it takes) with `mode`, from record `start` on.
PyObject* NewSearchIterator(DatabaseObject* db, PyObject* text, unsigned mode, uint32_t start);

}  // namespace pynorrith
