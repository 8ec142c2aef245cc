/*
 * Wraps an open norrith_db handle as the JavaScript Release and answers with numbers rather than
 * objects. A record becomes four uint32 values: first address, last address, and ids of its region
 * and org texts. Each id indexes the texts array given to bind(), filled the first time a text is
 * seen: a string for UTF-8 Releases, a Buffer of GBK bytes otherwise. bind() must come first,
 * because Handle refuses every answering call until the scratch array is set. close() and the
 * destructor each close the handle and undo its memory charge, whichever comes first.
 */
#include "Release.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Address.h"
#include "Errors.h"
#include "GbkText.h"

namespace nodenorrith {
namespace {

constexpr unsigned kTextSlotBits = 12;

// The class of this environment, kept as its instance data.
struct ReleaseClass {
    // Kept so that New can build a Release from C++ with the constructor of the current
    // environment.
    Napi::FunctionReference Constructor;
};

// The addresses of a typed array other than a Uint32Array, each checked.
template <typename T>
void AddressesOf(Napi::Env env, const Napi::TypedArray& array, std::vector<uint32_t>& out) {
    // The view may start inside a larger ArrayBuffer, hence the byte offset. Every element is
    // checked: an Int8Array holding -1 or a Float32Array holding 1.5 throws, naming addresses[i].
    const auto* data = reinterpret_cast<const T*>(static_cast<const uint8_t*>(array.ArrayBuffer().Data()) +
                                                  array.ByteOffset());
    out.resize(array.ElementLength());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = AddressFromNumber(env, static_cast<double>(data[i]), "addresses", static_cast<int64_t>(i));
}

}  // namespace

Napi::Function Release::Define(Napi::Env env) {
    Napi::Function constructor = DefineClass(env, "Release",
                                             {InstanceMethod<&Release::Count>("count"),
                                              InstanceMethod<&Release::Bind>("bind"),
                                              InstanceMethod<&Release::LookupMany>("lookupMany"),
                                              InstanceMethod<&Release::FillRanges>("fillRanges"),
                                              InstanceMethod<&Release::Search>("search"),
                                              InstanceMethod<&Release::Close>("close")});
    // Stored per environment, so each worker thread gets its own class and New finds the right
    // one.
    auto* data = new ReleaseClass{Napi::Persistent(constructor)};
    env.SetInstanceData(data);
    return constructor;
}

Napi::Object Release::New(Napi::Env env, norrith_db* handle, bool utf8, int64_t size) {
    // Closes the handle if building the object throws, so the handle is never lost. It is released
    // only once the Release owns it.
    std::unique_ptr<norrith_db, void (*)(norrith_db*)> owned(handle, norrith_close);
    Napi::Object made = env.GetInstanceData<ReleaseClass>()->Constructor.New(
        {Napi::External<norrith_db>::New(env, handle), Napi::Boolean::New(env, utf8),
         Napi::Number::New(env, static_cast<double>(size))});
    owned.release();  // the Release has it now
    return made;
}

Release::Release(const Napi::CallbackInfo& info) : Napi::ObjectWrap<Release>(info) {
    // The handle arrives as an External, which script cannot make, so `new Release()` from
    // JavaScript ends here.
    if (info.Length() != 3 || !info[0].IsExternal())
        throw Napi::TypeError::New(info.Env(), "a Release comes from open(), openSync() or fromBuffer()");
    FHandle = info[0].As<Napi::External<norrith_db>>().Data();
    FUtf8 = info[1].ToBoolean();
    FSize = static_cast<int64_t>(info[2].ToNumber().DoubleValue());
    // Charges the file's size to the collector, so an unclosed Release weighs as much as the bytes
    // it holds.
    Napi::MemoryManagement::AdjustExternalMemory(info.Env(), FSize);
}

Release::~Release() {
    // Collected without close().
    if (!FHandle) return;
    norrith_close(FHandle);
    int64_t ignored = 0;
    // The raw call, with its result ignored, so the destructor never throws.
    napi_adjust_external_memory(Env(), -FSize, &ignored);
}

norrith_db* Release::Handle(Napi::Env env) const {
    if (!FHandle) ThrowClosed(env);
    // FScratch is set only by bind() and cleared by close(), which is what makes bind() a
    // precondition of every answer.
    if (!FScratch) throw Napi::Error::New(env, "a Release is bound before it answers");
    return FHandle;
}

void Release::CloseNow(Napi::Env env) {
    // Makes a second close() do nothing and keeps the memory charge from being undone twice.
    if (!FHandle) return;
    FTexts.Reset();
    FScratchRef.Reset();
    FScratch = nullptr;
    // The cache keys are text addresses inside the handle, which mean nothing once it is closed.
    FTextIds = {};
    FRecentKeys = {};
    FRecentIds = {};
    norrith_close(FHandle);
    FHandle = nullptr;
    Napi::MemoryManagement::AdjustExternalMemory(env, -FSize);
}

uint32_t Release::TextId(Napi::Env env, const char* text) {
    // The text's address is multiplied by a fixed odd constant and the top 12 bits are kept,
    // giving a slot from 0 to 4095. A different text that lands on the same slot simply replaces
    // it.
    const auto slot = static_cast<size_t>((reinterpret_cast<uintptr_t>(text) * uint64_t{0x9E3779B97F4A7C15}) >>
                                          (64 - kTextSlotBits));
    if (FRecentKeys[slot] == text) return FRecentIds[slot];
    // Keyed by address, not content. A new text takes the map's size as its id, so ids run 0, 1, 2
    // in first-seen order and match their places in the texts array.
    const auto [place, added] = FTextIds.try_emplace(text, static_cast<uint32_t>(FTextIds.size()));
    if (added) {
        Napi::Value made = FUtf8 ? Napi::Value(StringFromGbk(env, text))
                                 : Napi::Value(Napi::Buffer<char>::Copy(env, text, std::char_traits<char>::length(text)));
        FTexts.Value().Set(place->second, made);
    }
    FRecentKeys[slot] = text;
    FRecentIds[slot] = place->second;
    return place->second;
}

void Release::Fill(Napi::Env env, const norrith_record& record, uint32_t* out) {
    out[0] = record.first;
    out[1] = record.last;
    out[2] = TextId(env, record.region);
    out[3] = TextId(env, record.org);
}

Napi::Value Release::Count(const Napi::CallbackInfo& info) {
    return Napi::Number::New(info.Env(), norrith_count(Handle(info.Env())));
}

template <napi_value (Release::*Method)(napi_env, napi_value)>
napi_value Release::Bound(napi_env env, napi_callback_info info) {
    size_t count = 1;
    napi_value argument = nullptr;  // undefined when not given
    void* self = nullptr;
    if (napi_get_cb_info(env, info, &count, &argument, nullptr, &self) != napi_ok) return nullptr;
    // A raw Node-API callback has no node-addon-api wrapper, so a Napi::Error thrown below must be
    // turned into a pending JavaScript exception here.
    try {
        return (static_cast<Release*>(self)->*Method)(env, argument);
    } catch (const Napi::Error& error) {
        error.ThrowAsJavaScriptException();
        return nullptr;
    }
}

// The record's number, its fields in the scratch array; 0 where no record
// holds the address.
napi_value Release::FastLookup(napi_env env, napi_value address) {
    const uint32_t value = AddressFromValue(env, address, "address");
    norrith_record record;
    // Records are numbered from 1, so 0 is free to mean no record, and the scratch array is left
    // untouched then.
    const uint32_t index = norrith_lookup(Handle(env), value, &record) ? record.index : 0;
    if (index != 0) Fill(env, record, FScratch);
    napi_value out;
    NAPI_THROW_IF_FAILED(env, napi_create_uint32(env, index, &out), nullptr);
    return out;
}

// Record number `index` into the scratch array: its number, or 0 for none.
napi_value Release::FastRecord(napi_env env, napi_value index) {
    uint32_t number = 0;
    NAPI_THROW_IF_FAILED(env, napi_get_value_uint32(env, index, &number), nullptr);
    norrith_record record;
    const bool found = norrith_get(Handle(env), number, &record);
    if (found) Fill(env, record, FScratch);
    napi_value out;
    NAPI_THROW_IF_FAILED(env, napi_create_uint32(env, found ? record.index : 0, &out), nullptr);
    return out;
}

// bind(scratch: Uint32Array(4), texts: Array): where records go, once.
// Gives { lookup, record }, the bound calls.
Napi::Value Release::Bind(const Napi::CallbackInfo& info) {
    auto scratch = info[0].As<Napi::Uint32Array>();
    // A RangeError for fewer than 4 elements; a longer array is accepted, and only its first four
    // elements are written.
    if (scratch.ElementLength() < 4) throw Napi::RangeError::New(info.Env(), "bind takes a Uint32Array of 4");
    // The reference keeps the array from being collected while FScratch points into its memory.
    FScratchRef = Napi::Persistent(scratch);
    FScratch = scratch.Data();
    FTexts = Napi::Persistent(info[1].As<Napi::Array>());
    FRecentKeys.assign(size_t{1} << kTextSlotBits, nullptr);
    FRecentIds.assign(size_t{1} << kTextSlotBits, 0);
    Napi::Env env = info.Env();
    Napi::Object bound = Napi::Object::New(env);
    napi_value lookup;
    napi_value record;
    // `this` is passed as the callback data, so Bound reaches the Release without unwrapping.
    NAPI_THROW_IF_FAILED(env, napi_create_function(env, "lookup", NAPI_AUTO_LENGTH, Bound<&Release::FastLookup>, this,
                                                   &lookup), Napi::Value());
    NAPI_THROW_IF_FAILED(env, napi_create_function(env, "record", NAPI_AUTO_LENGTH, Bound<&Release::FastRecord>, this,
                                                   &record), Napi::Value());
    bound.Set("lookup", lookup);
    bound.Set("record", record);
    return bound;
}

// A Uint32Array of five numbers an address: the record's number (0 where
// none holds it) and the four of the scratch array.
Napi::Value Release::LookupMany(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Napi::Value given = info[0];
    std::vector<uint32_t> converted;
    const uint32_t* addresses = nullptr;
    size_t count = 0;
    if (given.IsTypedArray()) {
        auto array = given.As<Napi::TypedArray>();
        switch (array.TypedArrayType()) {
            case napi_uint32_array:
                // A Uint32Array is read in place, with no copy and no check, since every uint32 is
                // an address.
                addresses = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(array.ArrayBuffer().Data()) +
                                                              array.ByteOffset());
                count = array.ElementLength();
                break;
            case napi_int8_array: AddressesOf<int8_t>(env, array, converted); break;
            case napi_uint8_array:
            case napi_uint8_clamped_array: AddressesOf<uint8_t>(env, array, converted); break;
            case napi_int16_array: AddressesOf<int16_t>(env, array, converted); break;
            case napi_uint16_array: AddressesOf<uint16_t>(env, array, converted); break;
            case napi_int32_array: AddressesOf<int32_t>(env, array, converted); break;
            case napi_float32_array: AddressesOf<float>(env, array, converted); break;
            case napi_float64_array: AddressesOf<double>(env, array, converted); break;
            default:
                ThrowArgType(env, "addresses", "an Array, or a TypedArray of numbers (a Uint32Array is the fastest)",
                             given);
        }
    } else if (given.IsArray()) {
        auto array = given.As<Napi::Array>();
        converted.resize(array.Length());
        // Each element may be a dotted string or a number; a bad one throws with its index.
        for (uint32_t i = 0; i < converted.size(); ++i) {
            napi_value element;
            NAPI_THROW_IF_FAILED(env, napi_get_element(env, array, i, &element), Napi::Value());
            converted[i] = AddressFromValue(env, element, "addresses", i);
        }
    } else {
        ThrowArgType(env, "addresses", "an Array, or a TypedArray of numbers (a Uint32Array is the fastest)", given);
    }
    if (!addresses) {
        addresses = converted.data();
        count = converted.size();
    }
    return Answers(env, addresses, count);
}

Napi::Value Release::Answers(Napi::Env env, const uint32_t* addresses, size_t count) {
    // Fetched before allocating, so a closed or unbound Release throws first.
    norrith_db* handle = Handle(env);
    std::vector<norrith_record> records(count);
    norrith_lookup_many(handle, addresses, count, records.data());
    // Five numbers per address: two addresses give 10, with address i at 5i as [index, first,
    // last, region id, org id]. A new typed array starts zeroed, so a miss leaves its last four at
    // 0.
    Napi::Uint32Array numbers = Napi::Uint32Array::New(env, count * 5);
    uint32_t* out = numbers.Data();
    for (size_t i = 0; i < count; ++i, out += 5) {
        out[0] = records[i].index;
        if (records[i].index != 0) Fill(env, records[i], out + 1);
    }
    return numbers;
}

// fillRanges(ranges: Uint32Array, from, to): the first and last address of
// records from..to into ranges, record n's at 2n - 2 and 2n - 1, for the
// lookups that JavaScript answers itself. A piece at a time, so that no
// call holds the thread long. Gives the number of the last record filled.
Napi::Value Release::FillRanges(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    norrith_db* handle = Handle(env);
    auto ranges = info[0].As<Napi::Uint32Array>();
    // Two slots per record: a Uint32Array of 10 holds records 1 to 5.
    const uint64_t room = ranges.ElementLength() / 2;
    // Negative bounds are clamped: `from` to at least 1 and `to` to at least 0, then `to` to no
    // more than the record count and the room.
    const uint64_t from = std::max<int64_t>(info[1].ToNumber().Int64Value(), 1);
    const uint64_t to = std::min<uint64_t>({static_cast<uint64_t>(std::max<int64_t>(info[2].ToNumber().Int64Value(), 0)),
                                            norrith_count(handle), room});
    uint32_t* out = ranges.Data();
    norrith_record record;
    // Example: room 5, count 4, from 3, to 100 gives `to` of 4, so records 3 and 4 land at 4..7
    // and 4 is returned.
    for (uint64_t index = from; index <= to; ++index) {
        norrith_get(handle, static_cast<uint32_t>(index), &record);
        out[2 * index - 2] = record.first;
        out[2 * index - 1] = record.last;
    }
    // When `from` passes `to`, nothing is filled and from - 1 is returned: from 1 and to 0 give 0.
    return Napi::Number::New(env, static_cast<double>(std::max(to, from - 1)));
}

// search(gbkBuffer, mode, start): the number of the first match from record
// `start` on, its fields in the scratch array, or 0. The JavaScript side
// checks the arguments.
Napi::Value Release::Search(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    auto bytes = info[0].As<Napi::Buffer<char>>();
    // Copied so that the text passed as a C string ends in a NUL, since a Buffer's bytes need not
    // end in one.
    const std::string text(bytes.Data(), bytes.Length());
    norrith_record record;
    // Arguments are passed in library order: the start (third argument), the text, then the mode
    // (second argument).
    const uint32_t found = norrith_search(Handle(env), info[2].ToNumber().Uint32Value(), text.c_str(),
                                          info[1].ToNumber().Uint32Value(), &record);
    if (found != 0) Fill(env, record, FScratch);
    return Napi::Number::New(env, found);
}

Napi::Value Release::Close(const Napi::CallbackInfo& info) {
    CloseNow(info.Env());
    return info.Env().Undefined();
}

}  // namespace nodenorrith
