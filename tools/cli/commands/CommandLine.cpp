#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <utility>

#include "BrevandVersion.h"

namespace cli {
namespace {

struct CommandShape {
    const char* Name;
    std::size_t MinArgs;
    std::size_t MaxArgs;  // SIZE_MAX for any number
    const char* Usage;
};

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

constexpr std::array<CommandShape, 7> kCommands{{
    {"info", 1, 1, "norrith info [--format json] FILE"},
    {"lookup", 1, kAny, "norrith lookup [--format json] FILE [ADDRESS...]"},
    {"search", 2, 2, "norrith search [--format json] FILE TEXT [--org | --both] [--exact] [--ignore-case]"},
    {"dump", 1, 1, "norrith dump [--format json] FILE"},
    {"make", 2, 2, "norrith make [--format csv|cidr] INPUT OUTPUT"},
    {"export", 2, 2, "norrith export [--format csv|cidr|mmdb] [--bom] FILE OUTPUT"},
    {"diff", 2, 2, "norrith diff [--summary] OLD NEW"},
}};

const CommandShape* FindCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.Name) return &c;
    return nullptr;
}

std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

Encoding ParseEncoding(const std::string& value) {
    const std::string lower = AsciiLower(value);
    if (lower == "utf8" || lower == "utf-8") return Encoding::Utf8;
    if (lower == "gbk" || lower == "cp936") return Encoding::Gbk;
    throw UsageError("unknown encoding '" + value + "' (use utf8 or gbk)");
}

DataFormat ParseFormat(const std::string& value) {
    const std::string lower = AsciiLower(value);
    if (lower == "csv") return DataFormat::Csv;
    if (lower == "cidr") return DataFormat::Cidr;
    if (lower == "mmdb") return DataFormat::Mmdb;
    if (lower == "json") return DataFormat::Json;
    throw UsageError("unknown format '" + value + "' (use csv, cidr, mmdb or json)");
}

constexpr unsigned Bit(DataFormat format) { return 1u << static_cast<unsigned>(format); }

// The formats that --format may name for each command that takes one.
struct FormatsTaken {
    const char* Command;
    unsigned Formats;    // Bit()s
    const char* Listed;  // as a message lists them
};

constexpr std::array<FormatsTaken, 6> kFormatsTaken{{
    {"export", Bit(DataFormat::Csv) | Bit(DataFormat::Cidr) | Bit(DataFormat::Mmdb), "csv, cidr or mmdb"},
    {"make", Bit(DataFormat::Csv) | Bit(DataFormat::Cidr), "csv or cidr"},
    {"lookup", Bit(DataFormat::Json), "json"},
    {"search", Bit(DataFormat::Json), "json"},
    {"dump", Bit(DataFormat::Json), "json"},
    {"info", Bit(DataFormat::Json), "json"},
}};

const char* FormatName(DataFormat format) {
    switch (format) {
        case DataFormat::Csv: return "csv";
        case DataFormat::Cidr: return "cidr";
        case DataFormat::Mmdb: return "mmdb";
        case DataFormat::Json: return "json";
        case DataFormat::Text: break;
    }
    return "text";
}

// The field of a flag that one command alone takes, with that command; null
// for any other argument.
std::pair<bool*, const char*> CommandFlag(CommandLine& line, const std::string& option) {
    if (option == "--org") return {&line.Org, "search"};
    if (option == "--both") return {&line.Both, "search"};
    if (option == "--exact") return {&line.Exact, "search"};
    if (option == "--ignore-case") return {&line.IgnoreCase, "search"};
    if (option == "--summary") return {&line.Summary, "diff"};
    if (option == "--bom") return {&line.Bom, "export"};
    return {nullptr, nullptr};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, const char*>> ownedOptions;  // option, the command it belongs to
    bool formatGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            positional.push_back(a);  // "-" alone is a file: standard input
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            line.Help = true;
        } else if (a == "--version") {
            line.Version = true;
        } else if (a == "--encoding") {
            if (i + 1 >= args.size()) throw UsageError("--encoding needs a value: utf8 or gbk");
            line.TextEncoding = ParseEncoding(args[++i]);
        } else if (a.rfind("--encoding=", 0) == 0) {
            line.TextEncoding = ParseEncoding(a.substr(11));
        } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
            if (a == "--format" && i + 1 >= args.size())
                throw UsageError("--format needs a value: csv, cidr, mmdb or json");
            line.Format = ParseFormat(a == "--format" ? args[++i] : a.substr(9));
            formatGiven = true;
        } else if (auto [flag, command] = CommandFlag(line, a); flag != nullptr) {
            *flag = true;
            ownedOptions.emplace_back(a, command);
        } else {
            throw UsageError("unknown option '" + a + "'");
        }
    }

    if (line.Version && !line.Help) return line;
    if (positional.empty()) {
        if (line.Help) return line;
        throw UsageError("no command given");
    }
    line.Command = positional.front();
    line.Args.assign(positional.begin() + 1, positional.end());
    const CommandShape* shape = FindCommand(line.Command);
    if (shape == nullptr) throw UsageError("unknown command '" + line.Command + "'");
    if (line.Help) return line;

    for (const auto& [option, command] : ownedOptions)
        if (line.Command != command) throw UsageError("option " + option + " belongs to the " + command + " command");
    if (formatGiven) {
        const auto taken = std::find_if(kFormatsTaken.begin(), kFormatsTaken.end(),
                                        [&](const FormatsTaken& t) { return line.Command == t.Command; });
        if (taken == kFormatsTaken.end()) throw UsageError("the " + line.Command + " command takes no --format");
        if ((taken->Formats & Bit(line.Format)) == 0)
            throw UsageError(std::string("--format ") + FormatName(line.Format) + " does not apply to " + line.Command +
                             " (use " + taken->Listed + ")");
    }
    if (line.Command == "export" && line.Format == DataFormat::Text) line.Format = DataFormat::Csv;
    if (line.Org && line.Both) throw UsageError("--org and --both exclude each other");
    if (line.Args.size() < shape->MinArgs || line.Args.size() > shape->MaxArgs)
        throw UsageError(std::string("usage: ") + shape->Usage);
    if (line.Command == "export" && line.Format == DataFormat::Mmdb) {
        if (line.TextEncoding == Encoding::Gbk) throw UsageError("a MaxMind DB holds UTF-8 texts; --encoding gbk does not apply");
        if (line.Args[1] == "-") throw UsageError("--format mmdb writes a file; OUTPUT cannot be '-'");
        if (line.Bom) throw UsageError("--bom applies to csv and cidr, not to a MaxMind DB");
    }
    if (line.Bom && line.TextEncoding == Encoding::Gbk)
        throw UsageError("--bom marks UTF-8; it does not apply with --encoding gbk");
    return line;
}

std::string HelpText(const std::string& command) {
    if (command == "info")
        return "usage: norrith info [--format json] FILE\n"
               "Shows what FILE holds: the number of records, the file size, whether the\n"
               "ranges are ascending and disjoint, how much of the IPv4 address space they\n"
               "cover, how many distinct location texts there are, and the last record,\n"
               "whose texts name the release of the database (its publisher, its date).\n"
               "  --format json  one JSON object, numbers as numbers, texts in UTF-8\n";
    if (command == "lookup")
        return "usage: norrith lookup FILE [ADDRESS...]\n"
               "Finds the record whose range holds each ADDRESS and prints one line each:\n"
               "  ADDRESS<TAB>range<TAB>Region<TAB>Org\n"
               "With no ADDRESS, reads one address a line from standard input. An address\n"
               "that is not valid, or that no record holds, gets the line\n"
               "  ADDRESS<TAB>not a valid address   or   ADDRESS<TAB>not found\n"
               "and the run goes on; the exit status is then 1.\n"
               "Addresses are read as Brevand reads them: four numbers 0..255 joined by dots,\n"
               "decimal or hexadecimal ($ff, 0xff).\n"
               "  --format json  one JSON object a line instead: address, index (null where\n"
               "                 no record holds the address), first, last, region, org,\n"
               "                 and error for a line that is no address or not found\n";
    if (command == "search")
        return "usage: norrith search FILE TEXT [--org | --both] [--exact] [--ignore-case]\n"
               "Prints every record whose Region text contains TEXT, in record order:\n"
               "  number<TAB>range<TAB>Region<TAB>Org\n"
               "  --org          test the Org text instead of the Region text\n"
               "  --both         test both texts\n"
               "  --exact        the whole text must equal TEXT\n"
               "  --ignore-case  ASCII letters match in either case\n"
               "  --format json  one JSON object a line: index, first, last, region, org\n"
               "TEXT is trimmed of blanks and control characters at both ends and matched\n"
               "in GBK, as Brevand's search does. Exit status 1 when nothing matches.\n";
    if (command == "dump")
        return "usage: norrith dump [--format json] FILE\n"
               "Prints every record, one line each, in record order:\n"
               "  start<TAB>end<TAB>Region<TAB>Org\n"
               "The output is what 'norrith make' reads.\n"
               "  --format json  one JSON object a line: index, first, last, region, org\n"
               "JSON texts are UTF-8 whatever --encoding says; a byte that begins no GBK\n"
               "character reads as U+FFFD there, and a TAB or line break is escaped.\n";
    if (command == "make")
        return "usage: norrith make [--format csv|cidr] INPUT OUTPUT\n"
               "Builds the database OUTPUT from INPUT ('-' for standard input), lines of\n"
               "  start<TAB>end<TAB>Region<TAB>Org\n"
               "as 'norrith dump' writes them: addresses dotted without leading zeros,\n"
               "ranges ascending and not overlapping. With --format, INPUT is CSV as\n"
               "'norrith export' writes it, or a spreadsheet saves it:\n"
               "  csv   start_ip,end_ip,region,org: one record a row\n"
               "  cidr  network,region,org: one record a block (a.b.c.d/n)\n"
               "A heading line is optional and must name those columns; fields may be\n"
               "quoted (RFC 4180, line breaks included); lines may end with LF or CR LF;\n"
               "a UTF-8 byte order mark and blank lines at the end are passed over.\n"
               "A line that breaks a rule is named and nothing is written; OUTPUT is\n"
               "replaced only once the new file is complete, and only when it is a\n"
               "regular file (a symbolic link to one keeps its link).\n";
    if (command == "export")
        return "usage: norrith export [--format csv|cidr|mmdb] [--bom] FILE OUTPUT\n"
               "Writes what the database FILE holds to OUTPUT ('-' for standard output,\n"
               "csv and cidr only) in a form that other systems load:\n"
               "  csv   start_ip,end_ip,region,org: one line per record, in record order\n"
               "  cidr  network,region,org: the addresses as lookup answers them, where\n"
               "        ranges overlap the first record wins, each record's addresses in\n"
               "        the fewest CIDR blocks (a.b.c.d/n), in address order\n"
               "  mmdb  a MaxMind DB (format 2.0, IPv4) mapping each address that a record\n"
               "        holds to {\"region\", \"org\"} as lookup answers, for libmaxminddb\n"
               "The default is csv. CSV lines end with LF and have a heading line; a field\n"
               "is quoted only when it holds a comma, a quote or a line break. Texts are\n"
               "UTF-8 unless --encoding gbk (csv and cidr). 'norrith make --format csv'\n"
               "and '--format cidr' read both back. A file OUTPUT is replaced only once\n"
               "the new file is complete, and only when it is a regular file (a symbolic\n"
               "link to one keeps its link).\n"
               "  --bom  begin csv and cidr with a UTF-8 byte order mark, which some\n"
               "         spreadsheet programs need to read UTF-8\n";
    if (command == "diff")
        return "usage: norrith diff [--summary] OLD NEW\n"
               "Prints, in address order, each range of addresses whose texts differ\n"
               "between the databases OLD and NEW, as lookup answers them:\n"
               "  start<TAB>end<TAB>old Region<TAB>old Org<TAB>new Region<TAB>new Org\n"
               "An address that no record holds has empty texts. Neighbouring addresses\n"
               "share a line when both their old and their new texts are the same.\n"
               "Texts are written as dump writes them.\n"
               "  --summary  print only both files' last records, whose texts name their\n"
               "             releases, then 'changed ranges: N' and 'changed addresses: M'\n"
               "Exit status 0 when nothing differs, 1 when something does, 2 on errors.\n";
    return "usage: norrith [--encoding utf8|gbk] COMMAND ARGUMENTS...\n"
           "Reads and makes QQWry IP location databases (.dat).\n"
           "\n"
           "commands:\n"
           "  info FILE                 what the database holds\n"
           "  lookup FILE [ADDRESS...]  the record of each address\n"
           "  search FILE TEXT          the records whose texts match TEXT\n"
           "  dump FILE                 every record as text\n"
           "  make INPUT OUTPUT         a database from dump's text, CSV or CIDR blocks\n"
           "  export FILE OUTPUT        the records as CSV, CIDR blocks or a MaxMind DB\n"
           "  diff OLD NEW              the address ranges whose texts differ\n"
           "\n"
           "  --encoding gbk  read and write texts as GBK bytes instead of UTF-8\n"
           "  --format json   lookup, search, dump and info: JSON lines for scripts\n"
           "  --help          this text; 'norrith COMMAND --help' explains a command\n"
           "  --version       the version of norrith\n"
           "\n"
           "exit status: 0 done, 1 something asked for was not found (diff: the files\n"
           "differ), 2 bad usage or a bad file.\n";
}

std::string VersionText() { return "norrith (Brevand) " BREVAND_VERSION "\n"; }

}  // namespace cli
