// Texts between JavaScript strings and the GBK a handle holds, by the
// library's own rules (norrith_utf8), so that a database answers as a UTF-8
// handle would while its handle, opened as GBK, converts nothing at open.
#pragma once

#include <napi.h>

#include <string>

namespace nodenorrith {

// The string of a GBK text of the handle.
Napi::String StringFromGbk(Napi::Env env, const char* gbk);

// The GBK bytes of `text` (UTF-16 code units): false when it holds a
// character GBK lacks, which no record holds either.
bool GbkFromUtf16(const std::u16string& text, std::string& gbk);

}  // namespace nodenorrith
