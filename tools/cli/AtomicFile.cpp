/*
 * Replaces a file by writing the bytes into a mkstemp file beside the target, setting its mode,
 * syncing it and renaming it over the target. Any failure removes the temporary file and throws
 * std::runtime_error carrying the errno text.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cli {
namespace {

// Reads errno when called, so it must run before any call that could change errno; this is why the
// rename failure builds its message before std::remove.
std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The temporary file: "dir/.name.XXXXXX" beside the target, so that the
// rename stays within one file system.
std::string TemporaryTemplate(const std::string& path) {
    // For example, "out/db.dat" gives "out/.db.dat.XXXXXX" and "db.dat" gives ".db.dat.XXXXXX".
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + ".XXXXXX";
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the loop drops what was written and retries
        // the rest; EINTR retries without progress.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(Reason("cannot write"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // An empty path or one ending in '/' has no file name to build a template from.
    if (path.empty() || path.back() == '/') throw std::runtime_error("not a file name");
    std::string tmpName = TemporaryTemplate(path);
    // mkstemp rewrites the X's in place, so it needs a writable, NUL-terminated buffer; the chosen
    // name is copied back afterwards.
    std::vector<char> buffer(tmpName.begin(), tmpName.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) throw std::runtime_error(Reason("cannot create a file beside it"));
    tmpName = buffer.data();
    std::string failure;
    try {
        WriteAll(fd, bytes);
        // mkstemp makes the file private; give it the mode of a new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0) throw std::runtime_error(Reason("cannot set the file mode"));
        if (::fsync(fd) != 0) throw std::runtime_error(Reason("cannot flush to the disk"));
    } catch (const std::runtime_error& e) {
        failure = e.what();
    }
    // close can report a failed write that came late, but an earlier failure's message takes
    // precedence.
    if (::close(fd) != 0 && failure.empty()) failure = Reason("cannot write");
    if (!failure.empty()) {
        std::remove(tmpName.c_str());
        throw std::runtime_error(failure);
    }
    // rename swaps in the complete file in one step.
    if (::rename(tmpName.c_str(), path.c_str()) != 0) {
        const std::string why = Reason("cannot replace it");
        std::remove(tmpName.c_str());
        throw std::runtime_error(why);
    }
}

}  // namespace cli
