/*
 * Describes every command once, in a table of eight rows, and answers lookups over it. A row holds
 * the command's help texts, its least and most positional arguments, a bit mask of the formats
 * --format may name with the format taken when none is named, its own flags and value options, an
 * optional extra check and its runner. FindCommand finds a row by name, FlagOwner and
 * ValueOptionOwner find the row that owns an option, and UsageLine and SynopsisOf build help lines
 * from a row.
 */
#include "CommandTable.h"

#include "HelpTexts.h"
#include "UpdateOptions.h"

namespace cli {
namespace {

// A MaxMind DB is a file of UTF-8 texts; what applies to a CSV stream does
// not apply to it.
void CheckExportLine(const CommandLine& line) {
    // Only --format mmdb has these rules; for csv and cidr, the encoding, an OUTPUT of '-' and
    // --bom all pass.
    if (line.Format != DataFormat::Mmdb) return;
    if (line.TextEncoding == Encoding::Gbk)
        throw UsageError("a MaxMind DB holds UTF-8 texts; --encoding gbk does not apply");
    // Args[1] is OUTPUT. It exists here because a row's check runs only after the argument count
    // is right, and export takes exactly two.
    if (line.Args[1] == "-") throw UsageError("--format mmdb writes a file; OUTPUT cannot be '-'");
    if (line.Bom) throw UsageError("--bom applies to csv and cidr, not to a MaxMind DB");
}

// Json is the fifth enumerator, so this is 1u << 4, which is 16: the mask of a command whose
// --format may name json alone.
constexpr unsigned kJsonOnly = FormatBit(DataFormat::Json);

// Each row: name, usage, synopsis, summary, help; the number of arguments;
// --format; the command's own flags, its own rules and its runner.
constexpr std::array<CommandSpec, 8> kCommands{{
    {"info", "[--format json] FILE", "FILE", "what the database holds", help::kInfo,
     1, 1, kJsonOnly, "json", DataFormat::Text, {}, {}, nullptr, RunInfo},
    {"lookup", "[--format json] FILE [ADDRESS...]", "FILE [ADDRESS...]", "the record of each address", help::kLookup,
     1, kAnyNumber, kJsonOnly, "json", DataFormat::Text, {}, {}, nullptr, RunLookup},
    {"search", "[--format json] FILE TEXT [--org | --both] [--exact] [--ignore-case]", "FILE TEXT",
     "the records whose texts match TEXT", help::kSearch,
     2, 2, kJsonOnly, "json", DataFormat::Text, {"--org", "--both", "--exact", "--ignore-case"}, {}, nullptr, RunSearch},
    {"dump", "[--format json] FILE", "FILE", "every record as text", help::kDump,
     1, 1, kJsonOnly, "json", DataFormat::Text, {}, {}, nullptr, RunDump},
    {"make", "[--format csv|cidr] INPUT OUTPUT", "INPUT OUTPUT", "a database from dump's text, CSV or CIDR blocks",
     help::kMake,
     2, 2, FormatBit(DataFormat::Csv) | FormatBit(DataFormat::Cidr), "csv or cidr", DataFormat::Text, {}, {},
     nullptr, RunMake},
    {"export", "[--format csv|cidr|mmdb] [--bom] FILE OUTPUT", "FILE OUTPUT",
     "the records as CSV, CIDR blocks or a MaxMind DB", help::kExport,
     2, 2, FormatBit(DataFormat::Csv) | FormatBit(DataFormat::Cidr) | FormatBit(DataFormat::Mmdb), "csv, cidr or mmdb",
     DataFormat::Csv, {"--bom"}, {}, CheckExportLine, RunExport},
    {"diff", "[--summary] OLD NEW", "OLD NEW", "the address ranges whose texts differ", help::kDiff,
     2, 2, 0, "", DataFormat::Text, {"--summary"}, {}, nullptr, RunDiff},
    {"update",
     "[--format json] [--sha256 HEX | --sha256-url URL] [--cacert FILE] [--retries N] [--max-size SIZE] "
     "[--lock-timeout SECONDS] [--allow-shrink] URL FILE\n"
     "       norrith update --rollback FILE",
     "URL FILE", "FILE replaced by the release at URL, once checked", help::kUpdate,
     1, 2, kJsonOnly, "json", DataFormat::Text, {"--allow-shrink", "--rollback"},
     {"--sha256", "--sha256-url", "--cacert", "--retries", "--max-size", "--lock-timeout"}, CheckUpdateLine, RunUpdate},
}};

}  // namespace

// The span views the static table, so the row pointers that the lookups below return stay valid
// for the whole run.
std::span<const CommandSpec> AllCommands() { return kCommands; }

// For info this gives "usage: norrith info [--format json] FILE". Update's Usage holds a line
// break and its --rollback form, so its usage spans two lines.
std::string UsageLine(const CommandSpec& command) {
    return std::string("usage: norrith ") + command.Name + " " + command.Usage;
}

std::string SynopsisOf(const CommandSpec& command) { return std::string(command.Name) + " " + command.Synopsis; }

// A plain scan in table order. The match is exact, so "Info" or "inf" finds no command.
const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& c : kCommands)
        if (name == c.Name) return &c;
    return nullptr;
}

// Skipping empty slots keeps an empty name from matching an unused entry of the six. Only update
// has value options, so a match always returns its row.
const CommandSpec* ValueOptionOwner(std::string_view name) {
    for (const CommandSpec& c : kCommands)
        for (const std::string_view option : c.ValueOptions)
            if (!option.empty() && option == name) return &c;
    return nullptr;
}

// No flag sits in two rows, so the owner found is the only one. An empty option is refused as
// above.
const CommandSpec* FlagOwner(std::string_view option) {
    for (const CommandSpec& c : kCommands)
        for (const std::string_view flag : c.Flags)
            if (!flag.empty() && flag == option) return &c;
    return nullptr;
}

}  // namespace cli
