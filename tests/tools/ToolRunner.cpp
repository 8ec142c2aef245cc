/*
 * Workspace makes a private temporary folder, writes and reads files in it, and runs the program
 * at NORRITH_TOOL with its standard streams sent to files in that folder. Run and RunWithOutputTo
 * both go through Spawn, which writes the input to .run-in, starts the program, waits for it,
 * reads .run-out and .run-err back and then deletes all three .run-* files, so a later Names call
 * lists none of them.
 */
#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tooltest {

// mkdtemp replaces the XXXXXX in the buffer itself, so afterwards pattern holds the name of the
// folder it created.
Workspace::Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norrith-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FDir = pattern;
}

// The error_code overload reports failure in ec instead of throwing, so the destructor cannot
// throw.
Workspace::~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
}

// Replaces any earlier file of that name; a failure to open or write is not reported.
std::string Workspace::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
}

// A file that does not exist reads as an empty string.
std::string Workspace::Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Workspace::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FDir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Standard output always goes to .run-out, the file Spawn reads back as Out.
ToolResult Workspace::Run(const std::vector<std::string>& args, const std::string& input) const {
    const std::string out = Path(".run-out");
    return Spawn(args, input, &out);
}

// Any path other than .run-out leaves Out empty, because Spawn removes .run-out before the run and
// nothing writes to it.
ToolResult Workspace::RunWithOutputTo(const std::vector<std::string>& args, const std::string& path) const {
    if (path.empty()) return Spawn(args, "", nullptr);
    return Spawn(args, "", &path);
}

ToolResult Workspace::Spawn(const std::vector<std::string>& args, const std::string& input,
                            const std::string* outPath) const {
    // Standard streams go through files, which cannot fill up and block.
    const std::string in = Write(".run-in", input);
    const std::string out = Path(".run-out");
    const std::string err = Path(".run-err");
    // Without this, a .run-out left by an earlier run would be read back as this run's Out when
    // standard output goes somewhere else.
    std::filesystem::remove(out);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (outPath != nullptr)
        posix_spawn_file_actions_addopen(&actions, 1, outPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // argv[0] is the program's own path. cargv points into the strings of argv, so argv must
    // outlive posix_spawn.
    std::vector<std::string> argv{NORRITH_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, NORRITH_TOOL, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " NORRITH_TOOL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    ToolResult result;
    // A child killed by a signal has no exit status and gives -1.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = Read(".run-out");
    result.Err = Read(".run-err");
    for (const char* name : {".run-in", ".run-out", ".run-err"}) std::filesystem::remove(Path(name));
    return result;
}

}  // namespace tooltest
