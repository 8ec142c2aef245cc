// The addon's entry: the open functions and the Release class, made once per
// environment, so that the main thread and every worker thread load it.
#include <napi.h>
#include <norrith.h>

#include <string>

#include "Errors.h"
#include "GbkText.h"
#include "OpenWorker.h"
#include "Release.h"

namespace nodenorrith {
namespace {

// A path as the JavaScript side hands it: a string, or a Buffer of its bytes.
std::string PathOf(const Napi::Value& given) {
    if (given.IsBuffer()) {
        auto bytes = given.As<Napi::Buffer<char>>();
        return std::string(bytes.Data(), bytes.Length());
    }
    return given.As<Napi::String>().Utf8Value();
}

// openFile(path, utf8): a promise of a Release.
Napi::Value OpenFile(const Napi::CallbackInfo& info) {
    return OpenInBackground(info.Env(), PathOf(info[0]), info[1].ToBoolean());
}

// openFileSync(path, utf8): a Release, or the error thrown.
Napi::Value OpenFileSync(const Napi::CallbackInfo& info) {
    OpenOutcome outcome;
    OpenFile(PathOf(info[0]), outcome);
    bool failed = false;
    Napi::Value settled = Settle(info.Env(), outcome, info[1].ToBoolean(), failed);
    if (failed) throw Napi::Error(info.Env(), settled);
    return settled;
}

// openMemory(bytes: Uint8Array, utf8): a Release; the bytes are copied.
Napi::Value OpenMemory(const Napi::CallbackInfo& info) {
    auto bytes = info[0].As<Napi::Uint8Array>();
    OpenOutcome outcome;
    outcome.Status = norrith_open_memory(bytes.Data(), bytes.ByteLength(), NORRITH_GBK, &outcome.Handle,
                                         outcome.Message, sizeof outcome.Message);
    outcome.Size = static_cast<int64_t>(bytes.ByteLength());
    bool failed = false;
    Napi::Value settled = Settle(info.Env(), outcome, info[1].ToBoolean(), failed);
    if (failed) throw Napi::Error(info.Env(), settled);
    return settled;
}

// toGbk(text): the GBK bytes of a search text, or null when it holds a
// character GBK lacks (no record holds it then).
Napi::Value ToGbk(const Napi::CallbackInfo& info) {
    std::string gbk;
    if (!GbkFromUtf16(info[0].As<Napi::String>().Utf16Value(), gbk)) return info.Env().Null();
    return Napi::Buffer<char>::Copy(info.Env(), gbk.data(), gbk.size());
}

Napi::Object Init(Napi::Env env, Napi::Object exports) {
    exports.Set("Release", Release::Define(env));
    exports.Set("openFile", Napi::Function::New<OpenFile>(env, "openFile"));
    exports.Set("openFileSync", Napi::Function::New<OpenFileSync>(env, "openFileSync"));
    exports.Set("openMemory", Napi::Function::New<OpenMemory>(env, "openMemory"));
    exports.Set("toGbk", Napi::Function::New<ToGbk>(env, "toGbk"));
    exports.Set("libraryVersion", Napi::String::New(env, norrith_version()));
    return exports;
}

}  // namespace
}  // namespace nodenorrith

static Napi::Object InitNorrith(Napi::Env env, Napi::Object exports) { return nodenorrith::Init(env, exports); }

NODE_API_MODULE(norrith, InitNorrith)
