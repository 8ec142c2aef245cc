// The tool's commands. Each returns the exit status: 0 done, 1 something
// asked for was not found. A bad file or a bad argument is thrown as
// CommandError (or DatabaseError), whose message names the file.
#pragma once

#include <cstdio>
#include <stdexcept>

#include "CommandLine.h"

namespace cli {

class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Streams {
    std::FILE* In;
    std::FILE* Out;
    std::FILE* Err;
};

int RunInfo(const CommandLine& line, const Streams& io);
int RunLookup(const CommandLine& line, const Streams& io);
int RunSearch(const CommandLine& line, const Streams& io);
int RunDump(const CommandLine& line, const Streams& io);
int RunMake(const CommandLine& line, const Streams& io);
int RunExport(const CommandLine& line, const Streams& io);
// Exit status 1 when the databases differ.
int RunDiff(const CommandLine& line, const Streams& io);
// Runs the update program beside the tool, which alone links the network
// and archive libraries: every other command starts without loading them.
// Exit status 1 for any failure.
int RunUpdate(const CommandLine& line, const Streams& io);

// Runs the command of `args` (the arguments after the program name) and
// turns every failure into a one-line message on io.Err and its status,
// a failure to write io.Out included.
int RunCommandLine(const std::vector<std::string>& args, const Streams& io);

}  // namespace cli
