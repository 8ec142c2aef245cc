#include <cerrno>
#include <cstring>
#include <string>

#include "CommandTable.h"
#include "Commands.h"
#include "Database.h"

namespace cli {
namespace {

constexpr int kBadUsageOrFile = 2;

int Dispatch(const CommandLine& line, const Streams& io) {
    const CommandSpec* command = FindCommand(line.Command);
    // ParseCommandLine lets no other name through; should one come all the
    // same, it runs nothing.
    if (command == nullptr) throw UsageError("unknown command '" + line.Command + "'");
    return command->Run(line, io);
}

int Run(const std::vector<std::string>& args, const Streams& io) {
    try {
        const CommandLine line = ParseCommandLine(args);
        if (line.Help) {
            std::fputs(HelpText(line.Command).c_str(), io.Out);
            return 0;
        }
        if (line.Version) {
            std::fputs(VersionText().c_str(), io.Out);
            return 0;
        }
        return Dispatch(line, io);
    } catch (const UsageError& e) {
        std::fprintf(io.Err, "norrith: %s (try 'norrith --help')\n", e.what());
    } catch (const std::exception& e) {
        // CommandError, DatabaseError, and the odd failure of the system:
        // messages that already say which file and why.
        std::fprintf(io.Err, "norrith: %s\n", e.what());
    }
    return kBadUsageOrFile;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, const Streams& io) {
    int status = Run(args, io);
    // Output that did not arrive is a failure even where the command itself
    // went well: a full disk, a closed pipe, a closed standard output.
    // A command that failed has said why already, a failed write included.
    errno = 0;
    if (std::fflush(io.Out) != 0 || std::ferror(io.Out)) {
        const int error = errno;
        if (status != kBadUsageOrFile)
            std::fprintf(io.Err, "norrith: cannot write to standard output%s%s\n", error ? ": " : "",
                         error ? std::strerror(error) : "");
        status = kBadUsageOrFile;
    }
    if (std::fflush(io.Err) != 0 || std::ferror(io.Err)) status = kBadUsageOrFile;
    return status;
}

}  // namespace cli
