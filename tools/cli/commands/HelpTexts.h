// What `norrith COMMAND --help` says after the command's usage line, and the
// parts of the general help around the list of commands. The command table
// puts them together, so that a command's name and usage are written once.
#pragma once

namespace cli::help {

extern const char kInfo[];
extern const char kLookup[];
extern const char kSearch[];
extern const char kDump[];
extern const char kMake[];
extern const char kExport[];
extern const char kDiff[];
extern const char kUpdate[];

// The general help: its head, then one line per command, then its tail.
extern const char kGeneralHead[];
extern const char kGeneralTail[];

}  // namespace cli::help
