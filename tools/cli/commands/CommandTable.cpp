#include "CommandTable.h"

#include "HelpTexts.h"

namespace cli {
namespace {

// A MaxMind DB is a file of UTF-8 texts; what applies to a CSV stream does
// not apply to it.
void CheckExportLine(const CommandLine& line) {
    if (line.Format != DataFormat::Mmdb) return;
    if (line.TextEncoding == Encoding::Gbk) throw UsageError("a MaxMind DB holds UTF-8 texts; --encoding gbk does not apply");
    if (line.Args[1] == "-") throw UsageError("--format mmdb writes a file; OUTPUT cannot be '-'");
    if (line.Bom) throw UsageError("--bom applies to csv and cidr, not to a MaxMind DB");
}

constexpr unsigned kJsonOnly = FormatBit(DataFormat::Json);

constexpr std::array<CommandSpec, 7> kCommands{{
    {"info", "norrith info [--format json] FILE", "info FILE", "what the database holds", help::kInfo, 1, 1,
     kJsonOnly, "json", DataFormat::Text, {}, nullptr, RunInfo},
    {"lookup", "norrith lookup [--format json] FILE [ADDRESS...]", "lookup FILE [ADDRESS...]",
     "the record of each address", help::kLookup, 1, kAnyNumber, kJsonOnly, "json", DataFormat::Text, {}, nullptr,
     RunLookup},
    {"search", "norrith search [--format json] FILE TEXT [--org | --both] [--exact] [--ignore-case]",
     "search FILE TEXT", "the records whose texts match TEXT", help::kSearch, 2, 2, kJsonOnly, "json",
     DataFormat::Text, {"--org", "--both", "--exact", "--ignore-case"}, nullptr, RunSearch},
    {"dump", "norrith dump [--format json] FILE", "dump FILE", "every record as text", help::kDump, 1, 1, kJsonOnly,
     "json", DataFormat::Text, {}, nullptr, RunDump},
    {"make", "norrith make [--format csv|cidr] INPUT OUTPUT", "make INPUT OUTPUT",
     "a database from dump's text, CSV or CIDR blocks", help::kMake, 2, 2,
     FormatBit(DataFormat::Csv) | FormatBit(DataFormat::Cidr), "csv or cidr", DataFormat::Text, {}, nullptr, RunMake},
    {"export", "norrith export [--format csv|cidr|mmdb] [--bom] FILE OUTPUT", "export FILE OUTPUT",
     "the records as CSV, CIDR blocks or a MaxMind DB", help::kExport, 2, 2,
     FormatBit(DataFormat::Csv) | FormatBit(DataFormat::Cidr) | FormatBit(DataFormat::Mmdb), "csv, cidr or mmdb",
     DataFormat::Csv, {"--bom"}, CheckExportLine, RunExport},
    {"diff", "norrith diff [--summary] OLD NEW", "diff OLD NEW", "the address ranges whose texts differ", help::kDiff, 2,
     2, 0, "", DataFormat::Text, {"--summary"}, nullptr, RunDiff},
}};

}  // namespace

std::span<const CommandSpec> AllCommands() { return kCommands; }

const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& c : kCommands)
        if (name == c.Name) return &c;
    return nullptr;
}

const CommandSpec* FlagOwner(std::string_view option) {
    for (const CommandSpec& c : kCommands)
        for (const std::string_view flag : c.Flags)
            if (!flag.empty() && flag == option) return &c;
    return nullptr;
}

}  // namespace cli
