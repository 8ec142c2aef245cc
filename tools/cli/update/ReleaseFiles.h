// The files of an update beside the database FILE: the release on its way
// in (a temporary file, .FILE.update-XXXXXX), its put-in-place, the
// release before kept as FILE.previous, and the rollback to it. Every
// change of a name is a rename in FILE's folder, flushed with the folder,
// so that FILE is at each moment one whole release or the other.
#pragma once

#include <string>

#include "Fetcher.h"

namespace cli::update {

class TempFile : public BodySink {
public:
    // A new file beside `target`, which it is meant to replace.
    explicit TempFile(const std::string& target);
    ~TempFile() override;  // removes the file unless it was put in place
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Descriptor() const { return FFd; }
    const std::string& Path() const { return FPath; }

    bool Restart(std::string& why) override;
    bool Write(const char* bytes, std::size_t size, std::string& why) override;

    // Flushes the content to the disk and gives the file the permission
    // bits, owner and group of the target (where the process may set them),
    // or those of a new file. Throws std::runtime_error.
    void Finish();

    // Renames the file over the target; the target, where there is one,
    // first gets the second name FILE.previous. Throws std::runtime_error.
    void PutInPlace();

private:
    std::string FTarget;
    std::string FPath;
    int FFd = -1;
};

// Removes the temporary files of runs that were killed. Only with the
// update's lock held: no other run is writing one then.
void RemoveLeftovers(const std::string& target);

// Swaps FILE and FILE.previous, atomically; throws std::runtime_error.
void SwapWithPrevious(const std::string& target);

std::string PreviousOf(const std::string& target);

}  // namespace cli::update
