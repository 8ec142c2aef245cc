/*
 * Defines norrith.Record, an immutable value holding a record number, two addresses and two texts.
 * Records come either from a Database through NewRecord, with texts made by TextObject, or from
 * Python through the constructor, which also serves pickling. Equality and hashing use the same
 * five values in the same order as the constructor, so an equal copy rebuilt by __reduce__ hashes
 * alike. The address fields are stored as numbers and become ipaddress objects only when read,
 * printed or turned into a dict.
 */
#include "Record.h"

#include <cstring>
#include <initializer_list>

#include "Address.h"
#include "GbkText.h"

namespace pynorrith {
namespace {

RecordObject* AsRecord(PyObject* self) { return reinterpret_cast<RecordObject*>(self); }

// Region and Org are never null after NewRecord. The type is released last because each instance
// holds a reference to it.
void RecordDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    Py_XDECREF(AsRecord(self)->Region);
    Py_XDECREF(AsRecord(self)->Org);
    type->tp_free(self);
    Py_DECREF(type);  // instances of heap types hold their type
}

PyObject* RecordNew(PyTypeObject*, PyObject* args, PyObject* kwargs) {
    static const char* names[] = {"index", "first", "last", "region", "org", nullptr};
    unsigned long index = 0;
    PyObject *first = nullptr, *last = nullptr, *region = nullptr, *org = nullptr;
    // The k format does no overflow check. Where unsigned long is wider than 32 bits, a value such
    // as 4294967296 arrives intact and is rejected just below.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "kOOOO:Record", const_cast<char**>(names), &index, &first, &last,
                                     &region, &org))
        return nullptr;
    norrith_record record{};
    if (index > 0xFFFFFFFFul) {
        PyErr_SetString(PyExc_ValueError, "a record number is at most 4294967295");
        return nullptr;
    }
    record.index = static_cast<uint32_t>(index);
    // The arguments are not range-checked here: AddressFromObject converts each one, and a failure
    // returns null.
    if (!AddressFromObject(first, record.first) || !AddressFromObject(last, record.last)) return nullptr;
    // Only texts: a Record then holds no object that could hold it back.
    for (PyObject* text : {region, org}) {
        if (!PyUnicode_Check(text) && !PyBytes_Check(text)) {
            PyErr_Format(PyExc_TypeError, "a record's texts are str or bytes, not %.200s", Py_TYPE(text)->tp_name);
            return nullptr;
        }
    }
    // NewRecord takes ownership of both texts, so borrowed arguments need a reference of their
    // own.
    Py_INCREF(region);
    Py_INCREF(org);
    return NewRecord(record, region, org);
}

// The tuple follows the constructor's argument order, which lets __reduce__ use it directly as the
// arguments.
PyObject* AsTuple(PyObject* self) {
    const RecordObject* r = AsRecord(self);
    return Py_BuildValue("(kkkOO)", static_cast<unsigned long>(r->Index), static_cast<unsigned long>(r->First),
                         static_cast<unsigned long>(r->Last), r->Region, r->Org);
}

// The hash comes from the same tuple that equality compares, so equal records hash alike. A
// failure yields -1 with an error set.
Py_hash_t RecordHash(PyObject* self) {
    PyObject* values = AsTuple(self);
    if (!values) return -1;
    const Py_hash_t hash = PyObject_Hash(values);
    Py_DECREF(values);
    return hash;
}

PyObject* RecordCompare(PyObject* self, PyObject* other, int op) {
    // Only == and != are supported, and only between exact Record instances. Ordering returns
    // NotImplemented, so Python raises TypeError for it.
    if ((op != Py_EQ && op != Py_NE) || Py_TYPE(other) != Py_TYPE(self)) Py_RETURN_NOTIMPLEMENTED;
    const RecordObject* a = AsRecord(self);
    const RecordObject* b = AsRecord(other);
    // equal is 1, 0 or -1, where -1 is an error from a text comparison. A str region never equals
    // a bytes region.
    int equal = a->Index == b->Index && a->First == b->First && a->Last == b->Last;
    if (equal) equal = PyObject_RichCompareBool(a->Region, b->Region, Py_EQ);
    if (equal > 0) equal = PyObject_RichCompareBool(a->Org, b->Org, Py_EQ);
    if (equal < 0) return nullptr;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

PyObject* RecordRepr(PyObject* self) {
    const RecordObject* r = AsRecord(self);
    auto dotted = [](uint32_t a, char* out) {
        PyOS_snprintf(out, 16, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255u, (a >> 8) & 255u, a & 255u);
    };
    char first[16], last[16];
    dotted(r->First, first);
    dotted(r->Last, last);
    return PyUnicode_FromFormat("Record(index=%u, first=IPv4Address('%s'), last=IPv4Address('%s'), region=%R, org=%R)",
                                r->Index, first, last, r->Region, r->Org);
}

PyObject* GetIndex(PyObject* self, void*) { return PyLong_FromUnsignedLong(AsRecord(self)->Index); }
// A fresh address object is made on each access from the stored number.
PyObject* GetFirst(PyObject* self, void*) { return AddressToObject(AsRecord(self)->First); }
PyObject* GetLast(PyObject* self, void*) { return AddressToObject(AsRecord(self)->Last); }
PyObject* GetRegion(PyObject* self, void*) { return Py_NewRef(AsRecord(self)->Region); }
PyObject* GetOrg(PyObject* self, void*) { return Py_NewRef(AsRecord(self)->Org); }

PyObject* RecordAsDict(PyObject* self, PyObject*) {
    const RecordObject* r = AsRecord(self);
    PyObject* first = AddressToObject(r->First);
    // Each step runs only if the one before succeeded. The O format takes its own references, so
    // both addresses are released whatever happened.
    PyObject* last = first ? AddressToObject(r->Last) : nullptr;
    PyObject* dict = last ? Py_BuildValue("{s:k,s:O,s:O,s:O,s:O}", "index", static_cast<unsigned long>(r->Index),
                                          "first", first, "last", last, "region", r->Region, "org", r->Org)
                          : nullptr;
    Py_XDECREF(first);
    Py_XDECREF(last);
    return dict;
}

// Pickled as the call that makes it again, for multiprocessing and copy.
PyObject* RecordReduce(PyObject* self, PyObject*) {
    PyObject* values = AsTuple(self);
    if (!values) return nullptr;
    // The N format takes over the reference to values, so it is not released here.
    return Py_BuildValue("(ON)", reinterpret_cast<PyObject*>(Py_TYPE(self)), values);
}

PyGetSetDef RecordGetters[] = {
    {"index", GetIndex, nullptr, "The record's number, counted from 1.", nullptr},
    {"first", GetFirst, nullptr, "The first address of the record's range, an ipaddress.IPv4Address.", nullptr},
    {"last", GetLast, nullptr, "The last address of the record's range (inclusive).", nullptr},
    {"region", GetRegion, nullptr, "The region text: str, or bytes in GBK from a database opened with encoding='gbk'.",
     nullptr},
    {"org", GetOrg, nullptr, "The organisation text, as region.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyMethodDef RecordMethods[] = {
    {"__reduce__", RecordReduce, METH_NOARGS, "__reduce__($self, /)\n--\n\nFor pickle and copy."},
    {"_asdict", RecordAsDict, METH_NOARGS, "_asdict($self, /)\n--\n\nThe fields by name, as a named tuple gives them."},
    {nullptr, nullptr, 0, nullptr}};

const char RecordDoc[] =
    "Record(index, first, last, region, org)\n--\n\n"
    "One record of a database: its number, its address range and its two texts.\n"
    "Records compare equal and hash alike by value, and outlive the Database\n"
    "that gave them.";

}  // namespace

// Without Py_TPFLAGS_BASETYPE the type cannot be subclassed, which is why RecordCompare can test
// for the exact type. Without GC support, the type relies on records holding only texts.
PyTypeObject* MakeRecordType(PyObject* module) {
    PyType_Slot slots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(RecordDealloc)},
                           {Py_tp_new, reinterpret_cast<void*>(RecordNew)},
                           {Py_tp_hash, reinterpret_cast<void*>(RecordHash)},
                           {Py_tp_richcompare, reinterpret_cast<void*>(RecordCompare)},
                           {Py_tp_repr, reinterpret_cast<void*>(RecordRepr)},
                           {Py_tp_getset, RecordGetters},
                           {Py_tp_methods, RecordMethods},
                           {Py_tp_doc, const_cast<char*>(RecordDoc)},
                           {0, nullptr}};
    PyType_Spec shape = {"norrith.Record", sizeof(RecordObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
                        slots};
    return reinterpret_cast<PyTypeObject*>(PyType_FromModuleAndSpec(module, &shape, nullptr));
}

// Takes ownership of region and org and releases both on any failure. A null text means its
// conversion failed, so that conversion's error is passed on.
PyObject* NewRecord(const norrith_record& record, PyObject* region, PyObject* org) {
    RecordObject* r = region && org ? PyObject_New(RecordObject, State.RecordType) : nullptr;
    if (!r) {
        Py_XDECREF(region);
        Py_XDECREF(org);
        return nullptr;
    }
    r->Index = record.index;
    r->First = record.first;
    r->Last = record.last;
    r->Region = region;
    r->Org = org;
    return reinterpret_cast<PyObject*>(r);
}

// On a UTF-8 Database the GBK text is converted to str on every read. Otherwise the bytes are
// copied up to the first NUL.
PyObject* TextObject(const char* text, bool utf8) {
    if (utf8) return StrFromGbk(text);
    return PyBytes_FromStringAndSize(text, static_cast<Py_ssize_t>(std::strlen(text)));
}

}  // namespace pynorrith
