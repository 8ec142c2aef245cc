// One open handle: one release of a database, with the calls of norrith.h
// as methods. The JavaScript Database holds one at a time and swaps it on
// reload.
//
// A record crosses to JavaScript as numbers, without an object made here:
// its number, first and last address, and the ids of its two texts, written
// into a Uint32Array that JavaScript handed over once; JavaScript makes the
// record object from them, which costs far less than building it through
// Node-API. A text's id is its place in an array of the texts met so far
// (strings, or Buffers for GBK), which this fills as it meets new ones: a
// handle's texts never change or move while it is open, and most records
// share their texts.
#pragma once

#include <napi.h>
#include <norrith.h>

#include <cstdint>
#include <unordered_map>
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
    uint32_t TextId(Napi::Env env, const char* text);
    // first, last and the two texts' ids into out[0..3].
    void Fill(Napi::Env env, const norrith_record& record, uint32_t* out);

    // The calls of every lookup, as plain functions bound to this Release
    // (bind() hands them out): without the unwrapping of a method's `this`,
    // a good part of such a call's cost.
    template <napi_value (Release::*Method)(napi_env, napi_value)>
    static napi_value Bound(napi_env env, napi_callback_info info);
    napi_value FastLookup(napi_env env, napi_value address);
    napi_value FastRecord(napi_env env, napi_value index);

    Napi::Value Count(const Napi::CallbackInfo& info);
    Napi::Value Bind(const Napi::CallbackInfo& info);
    Napi::Value LookupMany(const Napi::CallbackInfo& info);
    Napi::Value FillRanges(const Napi::CallbackInfo& info);
    Napi::Value Answers(Napi::Env env, const uint32_t* addresses, size_t count);
    Napi::Value Search(const Napi::CallbackInfo& info);
    Napi::Value Close(const Napi::CallbackInfo& info);

    norrith_db* FHandle = nullptr;  // null once closed
    bool FUtf8 = true;
    int64_t FSize = 0;
    // What bind() handed over: the record's four numbers, and the texts.
    Napi::Reference<Napi::Uint32Array> FScratchRef;
    uint32_t* FScratch = nullptr;
    Napi::Reference<Napi::Array> FTexts;
    std::unordered_map<const char*, uint32_t> FTextIds;
    // The ids met last, direct-mapped by the text's address, in front of the map.
    std::vector<const char*> FRecentKeys;
    std::vector<uint32_t> FRecentIds;
};

}  // namespace nodenorrith
