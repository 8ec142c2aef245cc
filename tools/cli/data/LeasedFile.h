// A database file that the tool maps instead of reading it whole, held under
// a read lease. While the lease holds, the system makes any program that
// opens the file to write it, or shortens it, wait, and signals us. The
// signal handler then copies the mapped pages into memory of our own, in
// place, and gives the lease up: the writer goes on, and the tool goes on
// reading the file as it was when it opened it, as if it had read it whole.
//
// Only the file's owner, or a process with CAP_LEASE, may take a lease, and
// only while nobody has the file open for writing. Where it cannot be had,
// the tool reads the file whole, as every caller of the library does.
#pragma once

#include <cstddef>
#include <string>

namespace cli {

class LeasedFile {
public:
    // Opens `path` for reading and takes the lease; Held() says whether it
    // could be had.
    explicit LeasedFile(const std::string& path);
    // Gives the lease up, if it is still held, and closes the file.
    ~LeasedFile();
    LeasedFile(const LeasedFile&) = delete;
    LeasedFile& operator=(const LeasedFile&) = delete;

    bool Held() const { return FSlot >= 0; }
    int Descriptor() const { return FDescriptor; }

    // The file's pages lie in the `length` bytes at `begin` from now on: a
    // writer waits only until they are copied. Called as soon as they are
    // mapped, before the first read of them.
    void Cover(const void* begin, std::size_t length);
    // Gives the lease up: to be called before the pages are unmapped.
    void Release();
    // Gives the lease up at once when no pages were covered: the file was
    // read whole after all, and a writer need not wait for it.
    void KeepOnlyIfCovered();

private:
    int FDescriptor = -1;
    int FSlot = -1;
};

}  // namespace cli
