#include "image/Image.h"

#include <mutex>
#include <new>
#include <utility>

#include "image/Memory.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace norrith {

#if defined(__linux__)
namespace {

// The mapping of the image that the last one given back left, kept for the
// next image to fill: pages touched before cost far less to fill again than
// fresh ones, so reloading costs about a plain read. Holding it costs what
// the allocator's own free list did before huge pages. Plain data, so that
// it outlives every image at exit; handles come and go on any thread, so
// it is taken and given under a lock.
struct TSpareMapping {
    uint8_t* Bytes = nullptr;
    size_t Length = 0;
};
TSpareMapping SpareMapping;
std::mutex SpareLock;

void Unmap(uint8_t* bytes, size_t length) {
    if (bytes) munmap(bytes, length);
}

TSpareMapping TakeSpare() {
    const std::lock_guard<std::mutex> lock(SpareLock);
    return std::exchange(SpareMapping, {});
}

// Keeps the larger of the spare and `given`, and unmaps the other.
void OfferSpare(TSpareMapping given) {
    {
        const std::lock_guard<std::mutex> lock(SpareLock);
        if (given.Length >= SpareMapping.Length) std::swap(given, SpareMapping);
    }
    Unmap(given.Bytes, given.Length);
}

}  // namespace
#endif

void TImageRelease::operator()(uint8_t* bytes) const {
#if defined(__linux__)
    if (MappedBytes != 0) {
        if (Reusable)
            OfferSpare({bytes, MappedBytes});
        else
            Unmap(bytes, MappedBytes);
        return;
    }
#endif
    delete[] bytes;
}

// A process that loads a database once pays mostly for the first touch of
// each fresh page as the file is read in, about as much as for the reading
// itself at 4 KiB a page. On Linux a larger block is laid on huge pages
// instead, 2 MiB each, touched once each. Only its whole huge pages, though:
// the part after the last stays on small pages, which cost a little more to
// touch, where a huge page would hold up to 2 MiB more than the file fills.
TBlock AllocateBlock(size_t bytes, bool reusable) {
#if defined(__linux__)
    constexpr size_t kHugeFrom = size_t{1} << 20;
    constexpr size_t kSmallPage = 4096;
    if (bytes >= kHugeFrom && bytes <= SIZE_MAX - 2 * kHugePage) {
        const size_t length = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
        if (reusable) {
            if (const TSpareMapping spare = TakeSpare(); spare.Bytes) {
                if (spare.Length >= length) return TBlock(spare.Bytes, TImageRelease{spare.Length, true});
                Unmap(spare.Bytes, spare.Length);  // too small for this file, and the next holds this one
            }
        }
        // Mapped one huge page longer, so that an aligned block lies within.
        void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            auto* first = static_cast<uint8_t*>(mapped);
            const size_t skip = (kHugePage - reinterpret_cast<uintptr_t>(first) % kHugePage) % kHugePage;
            if (skip != 0) munmap(first, skip);
            munmap(first + skip + length, kHugePage - skip);
            // Only advice: without huge pages the block is as good, only slower to fill.
            const size_t whole = length / kHugePage * kHugePage;
            madvise(first + skip, whole, MADV_HUGEPAGE);
            if (whole < length) madvise(first + skip + whole, length - whole, MADV_NOHUGEPAGE);
            return TBlock(first + skip, TImageRelease{length, reusable});
        }
    }
#else
    (void)reusable;
#endif
    return TBlock(new (std::nothrow) uint8_t[bytes]);
}

}  // namespace norrith
