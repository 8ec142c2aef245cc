/*
 * Takes an exclusive flock on a lock file, trying every 50 ms until a deadline, then writes the
 * holder's pid into it. On a timeout it reads that pid back to name the holder in the error. The
 * destructor closes the descriptor, which releases the lock.
 */
#include "UpdateLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace cli::update {
namespace {

// Reads at most 31 bytes, drops trailing newlines and spaces and accepts only digits: "1234\n"
// gives "process 1234", while empty or other content gives "another process".
std::string HolderOf(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return "another process";
    return "process " + pid;
}

}  // namespace

UpdateLock::UpdateLock(const std::string& path, unsigned timeoutSeconds) {
    // O_NOFOLLOW makes the open fail when the lock path is a symbolic link.
    FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (FFd < 0) throw std::runtime_error(path + ": cannot open the lock: " + std::strerror(errno));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // EINTR is retried like EWOULDBLOCK; with a timeout of 0 the lock is tried once before the
    // holder is named.
    while (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const std::string why = std::strerror(errno);
            ::close(FFd);
            throw std::runtime_error(path + ": cannot lock: " + why);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string holder = HolderOf(FFd);
            ::close(FFd);
            throw std::runtime_error(path + ": the lock is held by " + holder + "; gave up after " +
                                     std::to_string(timeoutSeconds) + " s (--lock-timeout)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first keeps a shorter pid from leaving digits of a longer one behind.
    if (::ftruncate(FFd, 0) != 0 || ::pwrite(FFd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds all the same; only the name of its holder is lost.
    }
}

UpdateLock::~UpdateLock() {
    // Its content stays: a later holder writes its own.
    ::close(FFd);
}

}  // namespace cli::update
