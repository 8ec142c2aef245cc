// One update of a database at a time: an exclusive lock (flock) on
// FILE.lock, which names the process that holds it. The lock goes with the
// process, however it ends; the file stays, so that no two runs ever lock
// two different files of one name.
#pragma once

#include <string>

namespace cli::update {

class UpdateLock {
public:
    // Waits up to `timeoutSeconds` for the lock on `path`; throws
    // std::runtime_error naming the holder when it does not come.
    UpdateLock(const std::string& path, unsigned timeoutSeconds);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

private:
    int FFd = -1;
};

}  // namespace cli::update
