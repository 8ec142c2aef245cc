/*
 * Parses the arguments, then prints help or runs the chosen command, and turns every exception
 * into one line on the error stream with exit status 2.
 */
#include <string>

#include "Commands.h"
#include "Database.h"

namespace cli {
namespace {

constexpr int kBadUsageOrFile = 2;

int Dispatch(const CommandLine& line, const Streams& io) {
    if (line.Command == "info") return RunInfo(line, io);
    if (line.Command == "lookup") return RunLookup(line, io);
    if (line.Command == "search") return RunSearch(line, io);
    if (line.Command == "dump") return RunDump(line, io);
    // Any other command name goes to make.
    return RunMake(line, io);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, const Streams& io) {
    try {
        const CommandLine line = ParseCommandLine(args);
        if (line.Help) {
            std::fputs(HelpText(line.Command).c_str(), io.Out);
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
    // Reached only after a caught exception; commands return their own status.
    return kBadUsageOrFile;
}

}  // namespace cli
