// Replacing a file only once its new content is complete, and never
// replacing anything but a regular file.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// The file that writing to `path` would replace: `path` followed through
// symbolic links, so that a link keeps pointing where it did. Throws
// std::runtime_error when that is not a regular file (a folder, a FIFO, a
// device) or the links go round in a circle. The file need not exist.
std::string ResolveOutputPath(const std::string& path);

// The new content of a file, written to an unnamed temporary file in the
// target's folder (O_TMPFILE) and given a name only at Commit, which then
// renames it over the target. Where the file system has no unnamed files, a
// hidden named one beside the target stands in. A target that exists keeps
// its permission bits; a new one gets those of a new file. Dropping the
// object without Commit leaves the target as it was and nothing behind.
// Failures throw std::runtime_error saying why, without the path.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path, bool allowUnnamed = true);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::FILE* Stream() { return FStream; }
    // The file that Commit replaces, symbolic links followed.
    const std::string& Target() const { return FTarget; }
    bool IsUnnamed() const { return FTemporary.empty(); }

    // Flushes the content to the disk and puts it in place of the target.
    void Commit();

private:
    void Abandon();

    std::string FTarget;
    int FTargetMode = -1;    // the permission bits of the target, -1 for a new file
    std::string FTemporary;  // the stand-in's name; empty for an unnamed file
    std::FILE* FStream = nullptr;
    int FFd = -1;
    bool FDone = false;
};

// True when both paths name one existing file: writing the one would lose
// the other.
bool SameFile(const std::string& a, const std::string& b);

// The whole of `bytes` as the new content of `path`, through an AtomicFile.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace cli
