/*
 * Implements the norrith.Database Python type around a norrith_db handle and a RecordCache.
 * DatabaseNew opens the file without the GIL and stores the handle, the cache and the path; every
 * method that touches the handle first passes CheckOpen. Calls that release the GIL hold a
 * HandleUse, which counts them in Users: close() during such a call only sets Closing, and the
 * last HandleUse to end does the freeing through CloseNow. Addresses come in through
 * AddressFromObject and records go out through RecordOf, while search and iteration are handed to
 * iterator objects. MakeDatabaseType builds the heap type from the slot, getter and method tables.
 */
#include "Database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "Address.h"
#include "GbkText.h"
#include "Iterator.h"

namespace pynorrith {
namespace {

DatabaseObject* AsDb(PyObject* self) { return reinterpret_cast<DatabaseObject*>(self); }

// Frees the cache before the handle and nulls both, so CheckOpen fails from then on and GetClosed
// reports True.
void CloseNow(DatabaseObject* db) {
    delete db->Cache;
    db->Cache = nullptr;
    norrith_close(db->Handle);
    db->Handle = nullptr;
}

// The errors of norrith_open as Python's: OSError for a file that cannot be
// read (its errno subclass, from the errno norrith.h promises then),
// InvalidDatabaseError for one that is no database, ValueError for what
// norrith_open calls a caller's mistake.
void RaiseOpenError(int code, int openErrno, PyObject* path, const char* file, const char* message) {
    if (code == NORRITH_INVALID) {
        PyErr_SetString(State.InvalidDatabaseError, message);
        return;
    }
    if (code == NORRITH_BAD_ARGUMENT) {
        PyErr_SetString(PyExc_ValueError, message);
        return;
    }
    if (code == NORRITH_NO_MEMORY) {
        PyErr_SetString(PyExc_MemoryError, message);
        return;
    }
    // Some messages ("Stream read error") do not name the file.
    const std::string said = std::strstr(message, file) ? message : std::string(file) + ": " + message;
    // Decoded with the filesystem encoding, as the path was encoded; if decoding fails, the decode
    // error is left set instead.
    PyObject* text = PyUnicode_DecodeFSDefault(said.c_str());
    if (!text) return;
    PyObject* error = nullptr;
    // OSError called with (errno, text, filename) returns the subclass for that errno, so ENOENT
    // becomes FileNotFoundError with filename set; without an errno, the plain OSError gets its
    // filename attribute set by hand.
    if ((code == NORRITH_CANNOT_OPEN || code == NORRITH_READ_ERROR) && openErrno != 0) {
        error = PyObject_CallFunction(PyExc_OSError, "iOO", openErrno, text, path);
    } else {
        error = PyObject_CallOneArg(PyExc_OSError, text);
        if (error && PyObject_SetAttrString(error, "filename", path) < 0) Py_CLEAR(error);
    }
    Py_DECREF(text);
    if (error) {
        // Raised with the instance's own type, so except clauses see the subclass chosen above.
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
        Py_DECREF(error);
    }
}

PyObject* DatabaseNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static const char* names[] = {"path", "encoding", nullptr};
    PyObject* given = nullptr;
    const char* encoding = "utf-8";
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|s:Database", const_cast<char**>(names), &given, &encoding))
        return nullptr;
    bool utf8 = false;
    // 'utf8' is taken as a spelling of 'utf-8'; any other name but 'gbk' is rejected before the
    // file is touched.
    if (std::strcmp(encoding, "utf-8") == 0 || std::strcmp(encoding, "utf8") == 0) {
        utf8 = true;
    } else if (std::strcmp(encoding, "gbk") != 0) {
        PyErr_Format(PyExc_ValueError, "encoding is 'utf-8' or 'gbk', not '%s'", encoding);
        return nullptr;
    }
    // PyOS_FSPath takes str, bytes or os.PathLike; the converter then yields bytes in the
    // filesystem encoding, the char string norrith_open takes.
    PyObject* path = PyOS_FSPath(given);
    if (!path) return nullptr;
    PyObject* pathBytes = nullptr;
    if (!PyUnicode_FSConverter(path, &pathBytes)) {
        Py_DECREF(path);
        return nullptr;
    }
    const char* file = PyBytes_AS_STRING(pathBytes);
    norrith_db* handle = nullptr;
    char message[512];
    int code = 0;
    int openErrno = 0;
    struct stat info{};
    // No Python object is touched until the GIL returns; file points into pathBytes, which stays
    // alive until after the block.
    Py_BEGIN_ALLOW_THREADS
    errno = 0;
    // A GBK handle opens without converting a text: each str is made from
    // its GBK text when first handed out.
    code = norrith_open(file, NORRITH_GBK, &handle, message, sizeof message);
    // errno is read right after the open, before stat can change it; it was cleared first, so a
    // value left from earlier is not taken for the open's.
    openErrno = errno;
    // The size is only reported, so a failing stat records 0 instead of failing the open.
    if (code == NORRITH_OK && stat(file, &info) != 0) info.st_size = 0;
    Py_END_ALLOW_THREADS
    if (code != NORRITH_OK) {
        RaiseOpenError(code, openErrno, path, file, message);
        Py_DECREF(pathBytes);
        Py_DECREF(path);
        return nullptr;
    }
    Py_DECREF(pathBytes);
    auto* db = reinterpret_cast<DatabaseObject*>(type->tp_alloc(type, 0));
    RecordCache* cache = db ? new (std::nothrow) RecordCache(norrith_count(handle), utf8) : nullptr;
    // Both failures end here: a null db already has MemoryError set by tp_alloc, while a failed
    // cache needs the error set and the raw object freed with tp_free, so DatabaseDealloc never
    // runs on it.
    if (!cache) {
        if (db) {
            PyErr_NoMemory();
            type->tp_free(db);
            Py_DECREF(type);  // which tp_alloc took for the instance
        }
        norrith_close(handle);
        Py_DECREF(path);
        return nullptr;
    }
    db->Handle = handle;
    db->Cache = cache;
    db->Utf8 = utf8;
    db->Closing = false;
    db->Users = 0;
    // The reference from PyOS_FSPath passes to the object rather than being released;
    // DatabaseDealloc drops it.
    db->Path = path;
    db->Size = static_cast<long long>(info.st_size);
    return reinterpret_cast<PyObject*>(db);
}

void DatabaseDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    CloseNow(AsDb(self));  // no use is left: each holds a reference
    Py_XDECREF(AsDb(self)->Path);
    type->tp_free(self);
    // Each instance of a heap type holds a reference to its type, dropped after the memory is
    // freed.
    Py_DECREF(type);
}

PyObject* Close(PyObject* self, PyObject*) {
    DatabaseObject* db = AsDb(self);
    // A call that released the GIL still uses the handle: Closing makes every later CheckOpen
    // fail, and the last HandleUse destructor does the freeing.
    if (db->Users > 0)
        db->Closing = true;
    else
        CloseNow(db);
    Py_RETURN_NONE;
}

PyObject* Enter(PyObject* self, PyObject*) {
    if (!CheckOpen(AsDb(self))) return nullptr;
    return Py_NewRef(self);
}

PyObject* Exit(PyObject* self, PyObject*) {
    PyObject* closed = Close(self, nullptr);
    Py_XDECREF(closed);
    if (!closed) return nullptr;
    // Returning False lets an exception raised inside the with block propagate.
    Py_RETURN_FALSE;
}

PyObject* Lookup(PyObject* self, PyObject* given) {
    DatabaseObject* db = AsDb(self);
    uint32_t address = 0;
    // The address is converted before the open check, so a malformed address reports its own error
    // on a closed database too; this lookup keeps the GIL and so needs no HandleUse.
    if (!AddressFromObject(given, address) || !CheckOpen(db)) return nullptr;
    norrith_record record;
    if (!norrith_lookup(db->Handle, address, &record)) Py_RETURN_NONE;
    return RecordOf(db, record);
}

PyObject* LookupMany(PyObject* self, PyObject* given) {
    DatabaseObject* db = AsDb(self);
    // A list or tuple passes as it is; any other iterable is read into a list, which may run
    // Python code.
    PyObject* items = PySequence_Fast(given, "lookup_many takes an iterable of addresses");
    if (!items) return nullptr;
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(items);
    // Left unset: every element is written before it is read.
    const auto size = static_cast<size_t>(count);
    // With zero addresses both arrays have zero elements, which still allocate, and the result is
    // an empty list.
    std::unique_ptr<uint32_t[]> addresses(new (std::nothrow) uint32_t[size]);
    std::unique_ptr<norrith_record[]> records(new (std::nothrow) norrith_record[size]);
    if (!addresses || !records) {
        Py_DECREF(items);
        return PyErr_NoMemory();
    }
    PyObject** item = PySequence_Fast_ITEMS(items);
    for (Py_ssize_t i = 0; i < count; ++i) {
        // The first bad address aborts the whole call with its exception, before anything is
        // looked up.
        if (!AddressFromObject(item[i], addresses[static_cast<size_t>(i)])) {
            Py_DECREF(items);
            return nullptr;
        }
    }
    Py_DECREF(items);
    // Converting the addresses may have run any Python code, close() too.
    if (!CheckOpen(db)) return nullptr;
    // Counts this call as a user of the handle until the function returns, so a close() from
    // another thread only marks the database, and the handle lives on through the RecordOf calls
    // below.
    HandleUse use(db);
    Py_BEGIN_ALLOW_THREADS
    norrith_lookup_many(db->Handle, addresses.get(), size, records.get());
    Py_END_ALLOW_THREADS
    PyObject* list = PyList_New(count);
    if (!list) return nullptr;
    for (Py_ssize_t i = 0; i < count; ++i) {
        const norrith_record& record = records[static_cast<size_t>(i)];
        // Index 0 means no record holds the address, and it is returned as None, as lookup() does.
        PyObject* answer = record.index == 0 ? Py_NewRef(Py_None)
                                             : RecordOf(db, record);
        if (!answer) {
            Py_DECREF(list);
            return nullptr;
        }
        // SET_ITEM steals the reference and fills the fresh list's empty slots one by one.
        PyList_SET_ITEM(list, i, answer);
    }
    return list;
}

PyObject* Search(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* names[] = {"text", "fields", "exact", "ignore_case", "start", nullptr};
    DatabaseObject* db = AsDb(self);
    PyObject* text = nullptr;
    const char* fields = "region";
    int exact = 0;
    int ignoreCase = 0;
    Py_ssize_t start = 1;
    // The $ makes every argument after text keyword-only; p takes the truth value of any object
    // for exact and ignore_case.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|$sppn:search", const_cast<char**>(names), &text, &fields,
                                     &exact, &ignoreCase, &start))
        return nullptr;
    unsigned mode = 0;
    if (std::strcmp(fields, "region") == 0) {
        mode = NORRITH_SEARCH_REGION;
    } else if (std::strcmp(fields, "org") == 0) {
        mode = NORRITH_SEARCH_ORG;
    } else if (std::strcmp(fields, "both") == 0) {
        mode = NORRITH_SEARCH_REGION | NORRITH_SEARCH_ORG;
    } else {
        PyErr_Format(PyExc_ValueError, "fields is 'region', 'org' or 'both', not '%s'", fields);
        return nullptr;
    }
    if (exact) mode |= NORRITH_SEARCH_EXACT;
    if (ignoreCase) mode |= NORRITH_SEARCH_IGNORE_CASE;
    if (start < 1) {
        PyErr_Format(PyExc_ValueError, "start is a record number, from 1, not %zd", start);
        return nullptr;
    }
    if (!CheckOpen(db)) return nullptr;
    PyObject* encoded = nullptr;
    if (PyUnicode_Check(text)) {
        // FindChar returns -1 when no NUL is present and -2 with an exception set on error, so
        // only a found position needs a new ValueError.
        const Py_ssize_t nul = PyUnicode_FindChar(text, 0, 0, PyUnicode_GET_LENGTH(text), 1);
        if (nul != -1) {
            if (nul >= 0) PyErr_SetString(PyExc_ValueError, "a search text cannot hold a NUL character");
            return nullptr;
        }
        // A character GBK lacks is in no record: the empty text finds nothing.
        std::string gbk;
        if (!GbkFromStr(text, gbk)) {
            if (PyErr_Occurred()) return nullptr;
            gbk.clear();
        }
        encoded = PyBytes_FromStringAndSize(gbk.data(), static_cast<Py_ssize_t>(gbk.size()));
        if (!encoded) return nullptr;
    } else if (PyBytes_Check(text) && !db->Utf8) {
        // strlen stops at the first NUL, so a length shorter than the bytes' size reveals an
        // embedded one.
        if (std::strlen(PyBytes_AS_STRING(text)) != static_cast<size_t>(PyBytes_GET_SIZE(text))) {
            PyErr_SetString(PyExc_ValueError, "a search text cannot hold a NUL character");
            return nullptr;
        }
        encoded = Py_NewRef(text);
    } else {
        PyErr_Format(PyExc_TypeError, "a search text is str%s, not %.200s", db->Utf8 ? "" : " or bytes in GBK",
                     Py_TYPE(text)->tp_name);
        return nullptr;
    }
    // Clamped so that any start fits uint32_t: start=10**12 becomes 4294967294.
    const auto from = static_cast<uint32_t>(std::min<Py_ssize_t>(start, 0xFFFFFFFELL));
    return NewSearchIterator(db, encoded, mode, from);
}

Py_ssize_t Length(PyObject* self) {
    DatabaseObject* db = AsDb(self);
    // Returning -1 with ValueError set is how the length slot signals failure, so len() of a
    // closed database raises.
    if (!CheckOpen(db)) return -1;
    return static_cast<Py_ssize_t>(norrith_count(db->Handle));
}

PyObject* Subscript(PyObject* self, PyObject* key) {
    DatabaseObject* db = AsDb(self);
    // Accepts int and anything with __index__; slices and other keys raise TypeError.
    if (!PyIndex_Check(key)) {
        PyErr_Format(PyExc_TypeError, "records are taken by number, not by %.200s", Py_TYPE(key)->tp_name);
        return nullptr;
    }
    // A number too large for Py_ssize_t raises IndexError, as an out-of-range number does.
    const Py_ssize_t number = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (number == -1 && PyErr_Occurred()) return nullptr;
    if (!CheckOpen(db)) return nullptr;
    const auto count = static_cast<Py_ssize_t>(norrith_count(db->Handle));
    // Record numbers count from 1, as Record.index; -1 is the last.
    const Py_ssize_t index = number < 0 ? count + 1 + number : number;
    norrith_record record;
    if (index < 1 || index > count || !norrith_get(db->Handle, static_cast<uint32_t>(index), &record)) {
        PyErr_Format(PyExc_IndexError, "record number %zd out of range: records run from 1 to %zd", number, count);
        return nullptr;
    }
    return RecordOf(db, record);
}

PyObject* Iterate(PyObject* self) {
    if (!CheckOpen(AsDb(self))) return nullptr;
    return NewRecordIterator(AsDb(self));
}

PyObject* Repr(PyObject* self) {
    DatabaseObject* db = AsDb(self);
    const char* encoding = db->Utf8 ? "utf-8" : "gbk";
    // A close() held back by a running call already shows here as closed.
    if (!db->Handle || db->Closing) return PyUnicode_FromFormat("<norrith.Database %R, closed>", db->Path);
    return PyUnicode_FromFormat("<norrith.Database %R, %u records, %s>", db->Path, norrith_count(db->Handle),
                                encoding);
}

PyObject* GetPath(PyObject* self, void*) { return Py_NewRef(AsDb(self)->Path); }
PyObject* GetSize(PyObject* self, void*) { return PyLong_FromLongLong(AsDb(self)->Size); }
PyObject* GetEncoding(PyObject* self, void*) { return PyUnicode_FromString(AsDb(self)->Utf8 ? "utf-8" : "gbk"); }
// Also True while close() is held back by running calls, matching CheckOpen.
PyObject* GetClosed(PyObject* self, void*) {
    return PyBool_FromLong(!AsDb(self)->Handle || AsDb(self)->Closing);
}

PyGetSetDef Getters[] = {
    {"path", GetPath, nullptr, "The path the database was opened from, as given (after os.fspath).", nullptr},
    {"size", GetSize, nullptr, "The file's size in bytes when it was opened.", nullptr},
    {"encoding", GetEncoding, nullptr, "'utf-8' (texts are str) or 'gbk' (texts are bytes as in the file).",
     nullptr},
    {"closed", GetClosed, nullptr, "True once close() has been called.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

template <typename F>
PyCFunction Method(F function) {
    // The usual CPython cast of a function taking keywords; through void(*)()
    // so that the compiler does not warn of the differing signature.
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// Each docstring starts with a text signature ended by "--", from which inspect reads the
// parameter list.
PyMethodDef Methods[] = {
    {"lookup", Lookup, METH_O,
     "lookup($self, address, /)\n--\n\n"
     "The record whose range holds the address, or None where no record holds it.\n"
     "The address is a dotted str ('192.0.2.1'), an int (0xC0000201) or an\n"
     "ipaddress.IPv4Address. Raises ValueError for a malformed address, an int\n"
     "outside 0..2**32-1 or an IPv6 address, TypeError for anything else."},
    {"lookup_many", LookupMany, METH_O,
     "lookup_many($self, addresses, /)\n--\n\n"
     "A list of Record or None: lookup() of each address of an iterable, in\n"
     "order, in one call of the library that runs without the GIL. Faster\n"
     "than lookup() per address."},
    {"search", Method(Search), METH_VARARGS | METH_KEYWORDS,
     "search($self, /, text, *, fields='region', exact=False, ignore_case=False, start=1)\n--\n\n"
     "An iterator of the Records from number `start` on whose texts match\n"
     "`text`, in order.\n"
     "fields: 'region', 'org' or 'both' (a record matches by either text).\n"
     "exact: the whole text equals `text`; else it contains it.\n"
     "ignore_case: ASCII letters match in either case.\n"
     "`text` is str, or bytes in GBK for a database opened with encoding='gbk'.\n"
     "Each step runs without the GIL."},
    {"close", Close, METH_NOARGS,
     "close($self, /)\n--\n\nFrees the database. Calls running in other threads finish first; any\n"
     "later call raises ValueError. Records already returned stay valid."},
    {"__enter__", Enter, METH_NOARGS, "__enter__($self, /)\n--\n\nReturns the database itself."},
    {"__exit__", Exit, METH_VARARGS, "__exit__($self, *exc_info)\n--\n\nCloses the database."},
    {nullptr, nullptr, 0, nullptr}};

const char DatabaseDoc[] =
    "Database(path, encoding='utf-8')\n--\n\n"
    "An open QQWry database, read whole into memory; the file is not read again.\n"
    "Opening runs without the GIL. Raises OSError (FileNotFoundError, ...) for a\n"
    "file that cannot be read, InvalidDatabaseError for one that is no database.\n\n"
    "Texts are str, converted from the file's GBK; encoding='gbk' gives them as\n"
    "bytes, as the file holds them.\n\n"
    "len(db) is the number of records; db[n] is record number n, counted from 1\n"
    "as Record.index (db[-1] is the last) and raises IndexError outside them;\n"
    "iterating gives every record in order. Any number of threads may share a\n"
    "Database. Use it as a context manager, or call close().";

}  // namespace

bool CheckOpen(DatabaseObject* db) {
    if (db->Handle && !db->Closing) return true;
    PyErr_SetString(PyExc_ValueError, "the database is closed");
    return false;
}

HandleUse::~HandleUse() {
    // The last running call to end frees the database if close() came while it ran; without
    // Closing set, the count just drops.
    if (--FDb->Users == 0 && FDb->Closing) CloseNow(FDb);
}

PyTypeObject* MakeDatabaseType(PyObject* module) {
    PyType_Slot slots[] = {{Py_tp_new, reinterpret_cast<void*>(DatabaseNew)},
                           {Py_tp_dealloc, reinterpret_cast<void*>(DatabaseDealloc)},
                           {Py_tp_repr, reinterpret_cast<void*>(Repr)},
                           {Py_tp_iter, reinterpret_cast<void*>(Iterate)},
                           {Py_mp_length, reinterpret_cast<void*>(Length)},
                           {Py_mp_subscript, reinterpret_cast<void*>(Subscript)},
                           {Py_tp_getset, Getters},
                           {Py_tp_methods, Methods},
                           {Py_tp_doc, const_cast<char*>(DatabaseDoc)},
                           {0, nullptr}};
    // Without Py_TPFLAGS_BASETYPE the type cannot be subclassed, and IMMUTABLETYPE forbids setting
    // attributes on it.
    PyType_Spec shape = {"norrith.Database", sizeof(DatabaseObject), 0,
                        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, slots};
    // Returns null with an exception set when the type cannot be built.
    return reinterpret_cast<PyTypeObject*>(PyType_FromModuleAndSpec(module, &shape, nullptr));
}

}  // namespace pynorrith
