// One open handle: one release of a database, with the calls of norrith.h
// as methods. The JavaScript Database holds one at a time and swaps it on
// reload. Its records come out as [first, last, region, org], which the
// JavaScript side makes into record objects and keeps.
#pragma once

#include <napi.h>
#include <norrith.h>

#include <cstdint>
#include <vector>

namespace nodenorrith {

class Release : public Napi::ObjectWrap<Release> {
public:
    // The class, once per environment (the main thread and each worker).
    static Napi::Function Define(Napi::Env env);
    // A new Release that owns `handle` from now on, even when this throws.
    // `size` is the memory it holds, told to the garbage collector.
    static Napi::Object New(Napi::Env env, norrith_db* handle, bool utf8, int64_t size);

    explicit Release(const Napi::CallbackInfo& info);
    ~Release() override;
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    norrith_db* Handle(Napi::Env env) const;
    void CloseNow(Napi::Env env);
    Napi::Value Text(Napi::Env env, const char* text);

    Napi::Value Count(const Napi::CallbackInfo& info);
    Napi::Value Lookup(const Napi::CallbackInfo& info);
    Napi::Value LookupMany(const Napi::CallbackInfo& info);
    Napi::Value Record(const Napi::CallbackInfo& info);
    Napi::Value Search(const Napi::CallbackInfo& info);
    Napi::Value Close(const Napi::CallbackInfo& info);

    norrith_db* FHandle = nullptr;  // null once closed
    bool FUtf8 = true;
    int64_t FSize = 0;
    // The strings of texts converted lately, by the text's address: most
    // records share their texts, and a handle's texts never move while it
    // is open. Direct-mapped, made at the first record; the strings sit in
    // an array, as Node-API keeps no references to strings themselves.
    std::vector<const char*> FTextKeys;
    Napi::Reference<Napi::Array> FTexts;
};

}  // namespace nodenorrith
