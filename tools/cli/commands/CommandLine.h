// The tool's command line: a command, its file arguments and its options.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Encoding.h"

namespace cli {

// A command line the tool cannot run; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --format: Text for none given, which export reads as Csv.
enum class DataFormat { Text, Csv, Cidr, Mmdb, Json };

struct CommandLine {
    std::string Command;             // empty with Help for the general help
    std::vector<std::string> Args;   // the positional arguments after the command
    Encoding TextEncoding = Encoding::Utf8;
    bool Help = false;
    bool Version = false;
    // search only
    bool Org = false;
    bool Both = false;
    bool Exact = false;
    bool IgnoreCase = false;
    // export (csv, cidr, mmdb), make (csv, cidr), lookup, search, dump
    // and info (json)
    DataFormat Format = DataFormat::Text;
    // export, csv and cidr only
    bool Bom = false;
    // diff only
    bool Summary = false;
    // update only
    bool AllowShrink = false;
    bool Rollback = false;
    // The options that take a value (update's), by name ("--retries"),
    // the last value given for each.
    std::map<std::string, std::string> Values;
    // The arguments as given, for a command that another program runs.
    std::vector<std::string> Given;
};

// Options may stand anywhere after the program name; "--" ends them, so a
// search text or file name that begins with "-" can follow it.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The help texts: the general one for an empty command.
std::string HelpText(const std::string& command);

// What --version prints.
std::string VersionText();

}  // namespace cli
