// Texts between Python's str and the GBK a handle holds, by the library's
// own rules (norrith_utf8), so that a Database answers as a UTF-8 handle
// would while its handle, opened as GBK, converts nothing at open.
#pragma once

#include <string>

#include "Module.h"

namespace pynorrith {

// The str of a GBK text of the handle (a new reference), or null with an
// error set.
PyObject* StrFromGbk(const char* gbk);

// The GBK bytes of `text`: false when it holds a character GBK lacks (the
// text then finds nothing, as on a UTF-8 handle), or with an error set when
// memory runs out (PyErr_Occurred tells).
bool GbkFromStr(PyObject* text, std::string& gbk);

}  // namespace pynorrith
