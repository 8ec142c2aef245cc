// norrith update, as the tool runs it: by the update program, which alone
// links libcurl and libarchive. Loading those and the libraries they need
// would make every other command start several times slower.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"

#ifndef NORRITH_UPDATE_PROGRAM
#define NORRITH_UPDATE_PROGRAM "../libexec/norrith/norrith-update"
#endif

namespace cli {
namespace {

std::string FolderOfThisProgram() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return "";
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

int RunUpdate(const CommandLine& line, const Streams& io) {
    const std::string folder = FolderOfThisProgram();
    // Installed, where the install put it; in a build tree, beside the tool.
    std::vector<std::string> candidates;
    if (!folder.empty()) {
        candidates.push_back(folder + NORRITH_UPDATE_PROGRAM);
        candidates.push_back(folder + "norrith-update");
    }
    std::vector<char*> argv;
    std::string name = "norrith";
    argv.push_back(name.data());
    std::vector<std::string> given = line.Given;
    for (std::string& a : given) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(io.Out);
    std::fflush(io.Err);
    int error = ENOENT;
    for (const std::string& program : candidates) {
        ::execv(program.c_str(), argv.data());
        if (errno != ENOENT) error = errno;
    }
    std::fprintf(io.Err, "norrith: update: cannot run the update program %s: %s\n",
                 candidates.empty() ? NORRITH_UPDATE_PROGRAM : candidates.front().c_str(), std::strerror(error));
    return 1;
}

}  // namespace cli
