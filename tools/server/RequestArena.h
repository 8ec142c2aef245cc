// Memory for one request's header fields, taken from a block the
// connection keeps and given back all at once when the next request
// begins: the parser's fields then cost no allocation of their own. What
// does not fit comes from the heap.
#pragma once

#include <cstddef>
#include <new>

namespace norrithd {

class RequestArena {
public:
    RequestArena() = default;
    RequestArena(const RequestArena&) = delete;
    RequestArena& operator=(const RequestArena&) = delete;

    // Only once nothing taken since the last reset is in use.
    void Reset() { FUsed = 0; }

    void* Allocate(std::size_t size, std::size_t alignment) {
        const std::size_t at = (FUsed + alignment - 1) & ~(alignment - 1);
        if (alignment <= alignof(std::max_align_t) && at <= sizeof FBytes && size <= sizeof FBytes - at) {
            FUsed = at + size;
            return FBytes + at;
        }
        return ::operator new(size, std::align_val_t(alignment));
    }

    void Deallocate(void* p, std::size_t alignment) {
        const auto* byte = static_cast<const unsigned char*>(p);
        if (byte >= FBytes && byte < FBytes + sizeof FBytes) return;
        ::operator delete(p, std::align_val_t(alignment));
    }

private:
    alignas(std::max_align_t) unsigned char FBytes[4096];
    std::size_t FUsed = 0;
};

template <typename T>
class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(RequestArena& arena) noexcept : FArena(&arena) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept : FArena(other.Arena()) {}

    T* allocate(std::size_t n) { return static_cast<T*>(FArena->Allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t) noexcept { FArena->Deallocate(p, alignof(T)); }

    RequestArena* Arena() const noexcept { return FArena; }

    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept { return FArena == other.Arena(); }

private:
    RequestArena* FArena;
};

}  // namespace norrithd
