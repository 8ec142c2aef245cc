#include "LeasedFile.h"

#if defined(__linux__)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#endif

namespace cli {

#if defined(__linux__)
namespace {

// A lease's life. The handler may run between any two steps of the tool's
// own code, never beside it: the tool has one thread. So each change of
// state is one atomic step, and whoever moves a lease from Mapped to
// Released copies the pages.
enum State : int { Free, Leased, Mapped, Released };

// What the handler may read: fixed storage, filled before the state says so.
struct Lease {
    std::atomic<int> Now{Free};
    std::atomic<bool> BreakPending{false};
    int Descriptor = -1;
    std::uintptr_t Begin = 0;
    std::size_t Length = 0;
    char Message[512] = {};
    std::size_t MessageLength = 0;
};

// A command opens one database, two at most (diff).
constexpr int kLeases = 4;
Lease Leases[kLeases];
std::atomic<bool> HandlerInstalled{false};

// Only calls that are safe in a signal handler from here on.
[[noreturn]] void GiveUp(const Lease& lease) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, lease.Message, lease.MessageLength);
    _exit(2);
}

// Puts a private copy of the pages where they are, in one step for every
// reader, then lets the writer go on.
void CopyAndRelease(Lease& lease) {
    void* copy = mmap(nullptr, lease.Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) GiveUp(lease);
    std::memcpy(copy, reinterpret_cast<const void*>(lease.Begin), lease.Length);
    mprotect(copy, lease.Length, PROT_READ);
    if (mremap(copy, lease.Length, lease.Length, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(lease.Begin)) ==
        MAP_FAILED)
        GiveUp(lease);
    fcntl(lease.Descriptor, F_SETLEASE, F_UNLCK);
}

void OnLeaseBreak(int, siginfo_t* info, void*) {
    const int savedErrno = errno;
    for (Lease& lease : Leases) {
        if (lease.Now.load() == Free || lease.Descriptor != info->si_fd) continue;
        // Before the pages are known, Cover copies them as soon as they are.
        lease.BreakPending.store(true);
        int mapped = Mapped;
        if (lease.Now.compare_exchange_strong(mapped, Released)) CopyAndRelease(lease);
    }
    errno = savedErrno;
}

void InstallHandlerOnce() {
    if (HandlerInstalled.exchange(true)) return;
    struct sigaction action = {};
    action.sa_sigaction = OnLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGIO, &action, nullptr);
}

}  // namespace

LeasedFile::LeasedFile(const std::string& path) {
    const auto free = std::find_if(std::begin(Leases), std::end(Leases), [](const Lease& l) { return l.Now == Free; });
    if (free == std::end(Leases)) return;
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer.
    FDescriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FDescriptor < 0) return;
    Lease& lease = *free;
    const std::string message = "norrith: " + path + ": no memory to keep reading the file while it is written\n";
    lease.MessageLength = std::min(message.size(), sizeof lease.Message);
    std::memcpy(lease.Message, message.data(), lease.MessageLength);
    lease.Message[lease.MessageLength - 1] = '\n';
    lease.Descriptor = FDescriptor;
    lease.BreakPending = false;
    InstallHandlerOnce();
    // The signal of a broken lease names the file (si_fd) only when chosen.
    lease.Now = Leased;
    if (fcntl(FDescriptor, F_SETSIG, SIGIO) != 0 || fcntl(FDescriptor, F_SETLEASE, F_RDLCK) != 0) {
        lease.Now = Free;
        return;
    }
    FSlot = static_cast<int>(free - std::begin(Leases));
}

void LeasedFile::Cover(const void* begin, std::size_t length) {
    if (FSlot < 0) return;
    Lease& lease = Leases[FSlot];
    lease.Begin = reinterpret_cast<std::uintptr_t>(begin);
    lease.Length = length;
    int leased = Leased;
    lease.Now.compare_exchange_strong(leased, Mapped);
    // A break that came before the pages were known.
    int mapped = Mapped;
    if (lease.BreakPending.load() && lease.Now.compare_exchange_strong(mapped, Released)) CopyAndRelease(lease);
}

void LeasedFile::Release() {
    if (FSlot < 0) return;
    if (Leases[FSlot].Now.exchange(Released) != Released) fcntl(FDescriptor, F_SETLEASE, F_UNLCK);
}

void LeasedFile::KeepOnlyIfCovered() {
    if (FSlot >= 0 && Leases[FSlot].Now.load() == Leased) Release();
}

LeasedFile::~LeasedFile() {
    Release();
    if (FSlot >= 0) Leases[FSlot].Now = Free;
    if (FDescriptor >= 0) close(FDescriptor);
}

#else
// Leases are Linux's: elsewhere none is ever held.
LeasedFile::LeasedFile(const std::string&) {}
LeasedFile::~LeasedFile() = default;
void LeasedFile::Cover(const void*, std::size_t) {}
void LeasedFile::Release() {}
void LeasedFile::KeepOnlyIfCovered() {}
#endif

}  // namespace cli
