#include "UpdateState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "AtomicFile.h"

namespace cli::update {

UpdateState ReadState(const std::string& path) {
    UpdateState state;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "url") state.Url = value;
        else if (key == "etag") state.ETag = value;
        else if (key == "last-modified") state.LastModified = value;
        else if (key == "file") state.File = value;
    }
    return state;
}

void WriteState(const std::string& path, const UpdateState& state) {
    std::string text = "# norrith update: what the last fetch brought\n";
    const auto field = [&text](const char* key, const std::string& value) {
        // A line break in a value would end the line early.
        if (!value.empty() && value.find_first_of("\r\n") == std::string::npos)
            text += std::string(key) + " " + value + "\n";
    };
    field("url", state.Url);
    field("etag", state.ETag);
    field("last-modified", state.LastModified);
    field("file", state.File);
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    WriteFileAtomically(path, text);
    // Written by root for the service's user (a rollback by hand), it stays
    // that user's.
    if (existed && ::chown(path.c_str(), before.st_uid, before.st_gid) != 0) {
        // Only root may give a file away; anyone else wrote it as its owner.
    }
}

std::string FileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    std::ostringstream id;
    id << info.st_dev << ':' << info.st_ino << ':' << info.st_size << ':' << info.st_mtim.tv_sec << '.'
       << info.st_mtim.tv_nsec;
    return id.str();
}

}  // namespace cli::update
