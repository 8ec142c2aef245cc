// The tool's commands, each described once: its name, the shape of its
// command line, its help and the function that runs it. Parsing, help and
// running all look a command up here, so a command added to the table is
// known everywhere at once.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "Commands.h"

namespace cli {

constexpr unsigned FormatBit(DataFormat format) { return 1u << static_cast<unsigned>(format); }

struct CommandSpec {
    const char* Name;
    const char* Usage;     // its arguments and options, as the usage line shows them
    const char* Synopsis;  // its arguments, as the general help lists them,
    const char* Summary;   // and what that list says the command does
    const char* Help;      // what --help says after the usage line
    std::size_t MinArgs;
    std::size_t MaxArgs;  // kAnyNumber for no limit
    // The formats that --format may name (FormatBit()s; 0 when the command
    // takes no --format), as a message lists them, and the format taken
    // when none is named.
    unsigned Formats;
    const char* FormatsListed;
    DataFormat DefaultFormat;
    // The flags that this command alone takes, and its options that take
    // a value (--name VALUE or --name=VALUE).
    std::array<std::string_view, 4> Flags;
    std::array<std::string_view, 6> ValueOptions;
    // Rules of the command's own that the generic checks do not cover; null
    // for none. Runs once the number of arguments is right.
    void (*CheckLine)(const CommandLine& line);
    int (*Run)(const CommandLine& line, const Streams& io);
};

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

std::span<const CommandSpec> AllCommands();

// "usage: norrith info [--format json] FILE"
std::string UsageLine(const CommandSpec& command);
// "info FILE"
std::string SynopsisOf(const CommandSpec& command);

// Null for a name that is no command.
const CommandSpec* FindCommand(std::string_view name);

// The command that takes the flag `option` (such as "--org"), or null.
const CommandSpec* FlagOwner(std::string_view option);

// The command that takes the option `name` with a value, or null.
const CommandSpec* ValueOptionOwner(std::string_view name);

}  // namespace cli
