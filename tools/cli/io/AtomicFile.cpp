/*
 * Replaces a file so that a reader sees either the old content or the whole new one. The target is
 * resolved through symbolic links first. The new content goes into a file in the same folder: an
 * unnamed O_TMPFILE file, given a hidden random name only at Commit, or a hidden mkostemp file.
 * Call the constructor, write through Stream(), then call Commit once. Commit flushes, fsyncs and
 * renames the file over the target. A file never committed is removed by the destructor through
 * Abandon.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace cli {
namespace {

// errno is read when Reason is called. Callers therefore build the message before anything else
// can change errno, as the constructor does before Abandon.
std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// "name" gives ".", "/name" gives "/", and "a/b/c" gives "a/b".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string ReadLink(const std::string& path, std::size_t sizeHint) {
    // readlink does not end the text with a null, and a result that fills the buffer may be cut
    // short. That is why the buffer is larger than the size lstat gave, and why it doubles until
    // the result fits.
    std::vector<char> target(sizeHint + 2);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) throw std::runtime_error(Reason("cannot read the symbolic link"));
        if (static_cast<std::size_t>(n) < target.size()) return std::string(target.data(), static_cast<std::size_t>(n));
        target.resize(target.size() * 2);  // the link changed under us; read it again
    }
}

// A hidden name beside `target` that no file has yet: "dir/.name.XXXXXX".
std::string HiddenName(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    unsigned char random[6] = {};
    // When getrandom does not fill all six bytes, bytes derived from the process id are used. A
    // name that is taken is simply tried again by Commit.
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(::getpid() >> i);
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = target.substr(0, nameAt) + "." + target.substr(nameAt) + ".";
    // Each byte picks one of 62 letters and digits, as in "dir/.db.dat.aZ09xQ".
    for (unsigned char r : random) name.push_back(kLetters[r % (sizeof kLetters - 1)]);
    return name;
}

// Gives the unnamed file `fd` the name `name`; false when the name is taken.
bool LinkUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc path names the open file, and AT_SYMLINK_FOLLOW makes linkat link the file it
    // refers to rather than the link itself.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, only a privileged process may link a descriptor itself.
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    // EEXIST returns false so that the caller can try another name. Any other failure throws.
    if (errno == EEXIST) return false;
    throw std::runtime_error(Reason("cannot give the new file a name"));
}

// The rename is only durable once the folder that holds it is flushed too;
// the content is safe already, so a folder that refuses is no failure.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ResolveOutputPath(const std::string& path) {
    std::string current = path;
    // Up to 41 names are looked at before giving up.
    for (int links = 0; links <= 40; ++links) {
        // A trailing slash would name a folder, not a file.
        if (current.empty() || current.back() == '/') throw std::runtime_error("not a file name");
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            // When a dangling link points at a path that does not exist yet, the file is created
            // where it points.
            if (errno == ENOENT) return current;  // a new file, where a dangling link points too
            throw std::runtime_error(Reason("cannot look at it"));
        }
        // Only a regular file ends the walk. A link is followed, and anything else is refused.
        if (S_ISREG(info.st_mode)) return current;
        if (!S_ISLNK(info.st_mode)) {
            const std::string what = current == path ? std::string("is ") : "links to " + current + ", which is ";
            throw std::runtime_error(what + KindOf(info.st_mode) + "; only a regular file can be replaced");
        }
        const std::string target = ReadLink(current, static_cast<std::size_t>(info.st_size));
        if (target.empty()) throw std::runtime_error("an empty symbolic link");
        // A relative link is relative to the folder that holds it.
        const std::size_t slash = current.rfind('/');
        // "out/db.dat" linking to "../x.dat" continues with "out/../x.dat".
        current = target.front() == '/' || slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
    }
    throw std::runtime_error("too many levels of symbolic links");
}

AtomicFile::AtomicFile(const std::string& path, bool allowUnnamed) : FTarget(ResolveOutputPath(path)) {
    // FTarget is already resolved, so this reads the permission bits of the file being replaced.
    // Commit gives those bits to the new file.
    if (struct stat info {}; ::stat(FTarget.c_str(), &info) == 0) FTargetMode = static_cast<int>(info.st_mode & 07777);
    if (allowUnnamed) FFd = ::open(FolderOf(FTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (FFd < 0) {
        // No unnamed files on this file system (or kernel): a hidden one.
        std::string name = FTarget.substr(0, FTarget.rfind('/') + 1) + ".";
        name += FTarget.substr(FTarget.rfind('/') + 1) + ".XXXXXX";
        // mkostemp fills in the XXXXXX of `name` in place, which is why it takes the string's own
        // buffer.
        FFd = ::mkostemp(name.data(), O_CLOEXEC);
        if (FFd < 0) throw std::runtime_error(Reason("cannot create a file beside it"));
        FTemporary = name;
        // mkstemp makes the file private; give it the mode of a new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022, the file gets mode 0644.
        if (::fchmod(FFd, 0666 & ~mask) != 0) {
            const std::string why = Reason("cannot set the file mode");
            Abandon();
            throw std::runtime_error(why);
        }
    }
    // If fdopen fails, FStream stays null, so Abandon closes the bare descriptor instead.
    FStream = ::fdopen(FFd, "wb");
    if (FStream == nullptr) {
        const std::string why = Reason("cannot write");
        Abandon();
        throw std::runtime_error(why);
    }
}

AtomicFile::~AtomicFile() {
    if (!FDone) Abandon();
}

void AtomicFile::Abandon() {
    // fclose also closes the descriptor, so only one of the two is closed.
    if (FStream != nullptr)
        std::fclose(FStream);
    else if (FFd >= 0)
        ::close(FFd);
    FStream = nullptr;
    FFd = -1;
    // A hidden named file must be removed; an unnamed one disappears with its descriptor.
    if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
    FTemporary.clear();
    // FDone keeps the destructor from abandoning a second time.
    FDone = true;
}

void AtomicFile::Commit() {
    // After Commit or Abandon, a further Commit is refused. If Commit throws partway, FDone stays
    // false, so the destructor still removes the new file.
    if (FDone) throw std::logic_error("AtomicFile committed twice");
    if (std::fflush(FStream) != 0 || std::ferror(FStream)) throw std::runtime_error(Reason("cannot write"));
    // A private file stays private.
    if (FTargetMode >= 0 && ::fchmod(FFd, static_cast<mode_t>(FTargetMode)) != 0)
        throw std::runtime_error(Reason("cannot set the file mode"));
    // The content is flushed to disk before the rename. Otherwise, after a crash the target could
    // name a file that is empty or incomplete.
    if (::fsync(FFd) != 0) throw std::runtime_error(Reason("cannot flush to the disk"));
    // An unnamed file gets a name only now, so a failed write never leaves a visible file behind.
    if (FTemporary.empty()) {
        for (int attempt = 0; FTemporary.empty(); ++attempt) {
            const std::string name = HiddenName(FTarget);
            if (LinkUnnamed(FFd, name)) FTemporary = name;
            else if (attempt == 100) throw std::runtime_error("cannot find a free name beside it");
        }
    }
    const int closed = std::fclose(FStream);
    FStream = nullptr;
    FFd = -1;
    // fclose can report a failed write that was still buffered, so its result is checked too.
    if (closed != 0) throw std::runtime_error(Reason("cannot write"));
    // The rename replaces the target in one step.
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0) throw std::runtime_error(Reason("cannot replace it"));
    FTemporary.clear();
    FDone = true;
    // The folder is flushed only after FDone is set, and it never throws.
    FlushFolder(FolderOf(FTarget));
}

bool SameFile(const std::string& a, const std::string& b) {
    // stat follows links. Two paths are the same file only when both exist and share device and
    // inode numbers.
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    // If the write or Commit throws, the destructor removes the new file and leaves the target
    // untouched.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()) != bytes.size())
        throw std::runtime_error(Reason("cannot write"));
    file.Commit();
}

}  // namespace cli
