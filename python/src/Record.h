// norrith.Record: one record, copied out of the handle, so that it outlives
// the Database that gave it. Compared and hashed by value.
#pragma once

#include "Module.h"

namespace pynorrith {

struct RecordObject {
    PyObject_HEAD
    uint32_t Index;
    uint32_t First;
    uint32_t Last;
    PyObject* Region;  // str, or bytes for a GBK handle
    PyObject* Org;
};

PyTypeObject* MakeRecordType(PyObject* module);

// A Record holding `region` and `org`, whose references it takes (also when
// it fails), or null with an error set.
PyObject* NewRecord(const norrith_record& record, PyObject* region, PyObject* org);

// A handle's GBK text as the Python object a Record holds: str converted
// as a UTF-8 handle converts it, or with `utf8` false the bytes themselves.
PyObject* TextObject(const char* text, bool utf8);

}  // namespace pynorrith
