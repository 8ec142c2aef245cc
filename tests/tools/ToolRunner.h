// Runs the built norrith program as a user would, in a temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tooltest {

struct ToolResult {
    int Status = -1;  // exit status, or -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

// A fresh temporary folder, removed with the object.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The path of `name` in the folder.
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    std::vector<std::string> Names() const;  // the folder's entries, sorted

    // Runs norrith with `args`, `input` on its standard input.
    ToolResult Run(const std::vector<std::string>& args, const std::string& input = "") const;
    // Runs norrith with its standard output opened on `path` (such as
    // /dev/full), or closed when `path` is empty; Out stays empty.
    ToolResult RunWithOutputTo(const std::vector<std::string>& args, const std::string& path) const;

private:
    ToolResult Spawn(const std::vector<std::string>& args, const std::string& input, const std::string* outPath) const;

    std::filesystem::path FDir;
};

}  // namespace tooltest
