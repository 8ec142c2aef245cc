/*
 * Builds and moves the files of an update beside a target path. TempFile creates a uniquely named
 * file next to the target and takes the body through Restart and Write. Finish gives it the
 * target's mode and owner and flushes it. PutInPlace then gives the old target the name
 * FILE.previous, renames the new file over FILE and flushes the folder. SwapWithPrevious exchanges
 * FILE and FILE.previous for a rollback, and RemoveLeftovers deletes entries whose names start
 * with the temporary prefix. Failures throw std::runtime_error with the errno text, except Write
 * and Restart, which report through `why`.
 */
#include "ReleaseFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace cli::update {
namespace {

constexpr char kInfix[] = ".update-";

// "db" gives ".", "/db" gives "/", and "/srv/x/db" gives "/srv/x", the folder that every rename
// and flush works in.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// ".FILE.update-": the names of the temporary files beside FILE begin so.
std::string TemporaryPrefix(const std::string& target) {
    // The same wrap as NameOf: "/srv/db" gives "/srv/.db.update-" and "db" gives ".db.update-".
    const std::size_t at = target.rfind('/') + 1;
    return target.substr(0, at) + "." + target.substr(at) + kInfix;
}

// Reads errno when it is called, so the message must be built before any call that may change
// errno, as PutInPlace and SwapWithPrevious do before their unlink.
std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

int MakeTemporary(const std::string& target, std::string& path) {
    // mkostemp fills the six trailing X's in the string's own buffer, so `path` ends up naming the
    // created file; O_CLOEXEC keeps the descriptor out of exec'd children.
    path = TemporaryPrefix(target) + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(Reason(target + ": cannot create a file beside it"));
    return fd;
}

// fsync on the folder writes its entries, so the renames survive a crash; a folder that cannot be
// opened is skipped, leaving the rename done but not flushed.
void FlushFolder(const std::string& target) {
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// A second name for the file at `from`, in the same folder: a hard link,
// or a copy where the file system has none.
void SecondName(const std::string& from, const std::string& target, std::string& temporary) {
    // Names are the temporary prefix plus "prev<pid>-<n>" for n from 0 to 99; an existing name
    // moves on to the next n, and the shared prefix lets RemoveLeftovers clear any that a killed
    // run left.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryPrefix(target) + "prev" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::link(from.c_str(), temporary.c_str()) == 0) return;
        if (errno == EEXIST) continue;
        // EPERM, EOPNOTSUPP and EMLINK mean no hard link can be made here and fall through to a
        // copy; any other error fails.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) throw std::runtime_error(Reason(from + ": cannot link"));
        // No hard links here: a copy.
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) throw std::runtime_error(Reason(from + ": cannot read"));
        // The copy goes to a fresh temporary file, which Finish gives the target's owner and mode
        // and flushes before it takes the free name.
        TempFile copy(target);
        char buffer[1 << 16];
        std::string why;
        // read returns 0 at end of file; a negative count fails with the read error, a refused
        // write with TempFile's own reason.
        for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) != 0;) {
            if (n < 0 || !copy.Write(buffer, static_cast<std::size_t>(n), why)) {
                ::close(in);
                throw std::runtime_error(n < 0 ? Reason(from + ": cannot read") : why);
            }
        }
        ::close(in);
        copy.Finish();
        if (::rename(copy.Path().c_str(), temporary.c_str()) != 0) throw std::runtime_error(Reason(from + ": cannot copy"));
        // The copy's object removes nothing now: its file has another name.
        return;
    }
    throw std::runtime_error(from + ": cannot find a free name beside it");
}

}  // namespace

std::string PreviousOf(const std::string& target) { return target + ".previous"; }

// Creation throws on failure, so a constructed TempFile holds an open descriptor and a path.
TempFile::TempFile(const std::string& target) : FTarget(target) { FFd = MakeTemporary(target, FPath); }

// Closes and unlinks unless PutInPlace has cleared both, so an exception anywhere before leaves no
// file behind.
TempFile::~TempFile() {
    if (FFd >= 0) ::close(FFd);
    if (!FPath.empty()) ::unlink(FPath.c_str());
}

bool TempFile::Restart(std::string& why) {
    // Empties and rewinds the file so a retried body starts again at offset 0; both calls must
    // succeed.
    if (::ftruncate(FFd, 0) == 0 && ::lseek(FFd, 0, SEEK_SET) == 0) return true;
    why = Reason(FTarget + ": cannot write the release beside it");
    return false;
}

bool TempFile::Write(const char* bytes, std::size_t size, std::string& why) {
    // write may take fewer bytes than asked; the loop moves past each partial write and retries on
    // EINTR.
    while (size > 0) {
        const ssize_t n = ::write(FFd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = Reason(FTarget + ": cannot write the release beside it");
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void TempFile::Finish() {
    struct stat info {};
    // An existing target gives its uid, gid and low twelve mode bits; EPERM from fchown is
    // ignored, so a run that may not give files away keeps its own ownership.
    if (::stat(FTarget.c_str(), &info) == 0) {
        // The owner first: changing it may clear the set-id bits.
        if (::fchown(FFd, info.st_uid, info.st_gid) != 0 && errno != EPERM)
            throw std::runtime_error(Reason(FTarget + ": cannot set the owner of the release"));
        if (::fchmod(FFd, info.st_mode & 07777) != 0)
            throw std::runtime_error(Reason(FTarget + ": cannot set the mode of the release"));
    } else {
        // umask can only be read by setting it, so it is set to 0 and put back; a umask of 022
        // gives mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(FFd, 0666 & ~mask) != 0)
            throw std::runtime_error(Reason(FTarget + ": cannot set the mode of the release"));
    }
    // The data is on disk before any rename makes FILE name it.
    if (::fsync(FFd) != 0) throw std::runtime_error(Reason(FTarget + ": cannot write the release beside it"));
}

void TempFile::PutInPlace() {
    struct stat info {};
    if (::stat(FTarget.c_str(), &info) == 0) {
        std::string second;
        // FILE gets a second name first, so it keeps the old release until the final rename; that
        // second name then replaces FILE.previous.
        SecondName(FTarget, FTarget, second);
        if (::rename(second.c_str(), PreviousOf(FTarget).c_str()) != 0) {
            const std::string why = Reason(PreviousOf(FTarget) + ": cannot replace it");
            ::unlink(second.c_str());
            throw std::runtime_error(why);
        }
    }
    if (::rename(FPath.c_str(), FTarget.c_str()) != 0) throw std::runtime_error(Reason(FTarget + ": cannot replace it"));
    // A cleared path and a closed descriptor tell the destructor that the file is now the target
    // and must stay.
    FPath.clear();
    ::close(FFd);
    FFd = -1;
    FlushFolder(FTarget);
}

void RemoveLeftovers(const std::string& target) {
    // Only the name part of the prefix is compared with each entry of the target's folder; an
    // unopenable folder or a failed unlink is ignored.
    const std::string prefix = NameOf(TemporaryPrefix(target));
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(FolderOf(target).c_str()), ::closedir);
    if (!folder) return;
    const int fd = ::dirfd(folder.get());
    while (const dirent* entry = ::readdir(folder.get()))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(fd, entry->d_name, 0);
}

void SwapWithPrevious(const std::string& target) {
    const std::string previous = PreviousOf(target);
    // RENAME_EXCHANGE swaps both names in one step; EINVAL or ENOSYS, where it is not supported,
    // falls to the three renames below.
    if (::renameat2(AT_FDCWD, previous.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) throw std::runtime_error(Reason(target + ": cannot swap it with " + previous));
        // No atomic exchange on this file system: the same in three renames,
        // FILE whole at each step.
        std::string second;
        // FILE is linked to a spare name, FILE.previous moves onto FILE, then the spare moves onto
        // FILE.previous.
        SecondName(target, target, second);
        if (::rename(previous.c_str(), target.c_str()) != 0) {
            const std::string why = Reason(target + ": cannot replace it");
            ::unlink(second.c_str());
            throw std::runtime_error(why);
        }
        if (::rename(second.c_str(), previous.c_str()) != 0) throw std::runtime_error(Reason(previous + ": cannot replace it"));
    }
    FlushFolder(target);
}

}  // namespace cli::update
