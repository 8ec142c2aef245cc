/*
 * Turns the argument list into a CommandLine and builds the help text. ParseCommandLine first
 * walks every argument, taking options wherever they stand and collecting the rest as positionals,
 * the first of which names the command. Options that belong to one command are only noted in that
 * walk. Once the command's name is known, they are checked against it, followed by --format, the
 * argument count, the command's own CheckLine and --bom.
 */
#include "CommandLine.h"

#include <algorithm>
#include <string_view>

#include "BrevandVersion.h"
#include "CommandTable.h"
#include "HelpTexts.h"

namespace cli {
namespace {

// Only A-Z change, so bytes of other scripts pass unchanged whatever the locale.
std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

Encoding ParseEncoding(const std::string& value) {
    const std::string lower = AsciiLower(value);
    // Names match in any case, so 'UTF-8' and 'CP936' are accepted.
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

const char* FormatName(DataFormat format) {
    switch (format) {
        case DataFormat::Csv: return "csv";
        case DataFormat::Cidr: return "cidr";
        case DataFormat::Mmdb: return "mmdb";
        case DataFormat::Json: return "json";
        // Text has no --format name, so it falls through to the return below.
        case DataFormat::Text: break;
    }
    return "text";
}

// The field that a command's own flag sets; null for any other argument.
bool* FlagField(CommandLine& line, const std::string& option) {
    if (option == "--org") return &line.Org;
    if (option == "--both") return &line.Both;
    if (option == "--exact") return &line.Exact;
    if (option == "--ignore-case") return &line.IgnoreCase;
    if (option == "--summary") return &line.Summary;
    if (option == "--bom") return &line.Bom;
    if (option == "--allow-shrink") return &line.AllowShrink;
    if (option == "--rollback") return &line.Rollback;
    return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    line.Given = args;
    std::vector<std::string> positional;
    std::vector<std::string> ownedOptions;  // the flags of one command
    bool formatGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An argument that does not start with '-', or is shorter than two bytes, is positional,
        // as is every argument after '--'.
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
            // The value is the next argument, consumed by advancing i.
            line.TextEncoding = ParseEncoding(args[++i]);
        } else if (a.rfind("--encoding=", 0) == 0) {
            // 11 is the length of '--encoding=', so '--encoding=gbk' yields 'gbk'.
            line.TextEncoding = ParseEncoding(a.substr(11));
        } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
            if (a == "--format" && i + 1 >= args.size())
                throw UsageError("--format needs a value: csv, cidr, mmdb or json");
            line.Format = ParseFormat(a == "--format" ? args[++i] : a.substr(9));
            formatGiven = true;
        } else if (bool* flag = FlagField(line, a); flag != nullptr) {
            *flag = true;
            ownedOptions.push_back(a);
        } else if (const std::string name = a.substr(0, a.find('=')); ValueOptionOwner(name) != nullptr) {
            if (name.size() < a.size()) {
                line.Values[name] = a.substr(name.size() + 1);
            } else {
                if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
                line.Values[name] = args[++i];
            }
            ownedOptions.push_back(name);
        } else {
            throw UsageError("unknown option '" + a + "'");
        }
    }

    // --version wins unless --help is also given.
    if (line.Version && !line.Help) return line;
    if (positional.empty()) {
        // --help with no command returns here, for the general help.
        if (line.Help) return line;
        throw UsageError("no command given");
    }
    line.Command = positional.front();
    line.Args.assign(positional.begin() + 1, positional.end());
    const CommandSpec* command = FindCommand(line.Command);
    if (command == nullptr) throw UsageError("unknown command '" + line.Command + "'");
    // Help for a named command skips every later check, so its options and argument count do not
    // matter.
    if (line.Help) return line;

    // A flag from another command is reported with the name of its owner, so the message says
    // where it belongs.
    for (const std::string& option : ownedOptions) {
        const CommandSpec* owner = FlagOwner(option);
        if (owner == nullptr) owner = ValueOptionOwner(option);
        if (owner == nullptr) throw UsageError("unknown option '" + option + "'");
        if (owner != command) throw UsageError("option " + option + " belongs to the " + owner->Name + " command");
    }
    if (formatGiven) {
        if (command->Formats == 0) throw UsageError("the " + line.Command + " command takes no --format");
        // Formats is a bit set over FormatBit, and a command with no bits set rejects any
        // --format.
        if ((command->Formats & FormatBit(line.Format)) == 0)
            throw UsageError(std::string("--format ") + FormatName(line.Format) + " does not apply to " + line.Command +
                             " (use " + command->FormatsListed + ")");
    } else {
        // Without --format, the command's default applies.
        line.Format = command->DefaultFormat;
    }
    if (line.Org && line.Both) throw UsageError("--org and --both exclude each other");
    if (line.Args.size() < command->MinArgs || line.Args.size() > command->MaxArgs)
        throw UsageError(UsageLine(*command));
    // CheckLine runs after the count check, so it may read every required argument.
    if (command->CheckLine != nullptr) command->CheckLine(line);
    if (line.Bom && line.TextEncoding == Encoding::Gbk)
        throw UsageError("--bom marks UTF-8; it does not apply with --encoding gbk");
    return line;
}

std::string HelpText(const std::string& name) {
    if (const CommandSpec* command = FindCommand(name))
        return UsageLine(*command) + "\n" + command->Help;
    // The synopses line up in one column, two blanks past the longest.
    std::size_t width = 0;
    // Synopses of 10 and 14 characters give a width of 14, and each is padded with blanks to 16
    // before its summary.
    for (const CommandSpec& c : AllCommands()) width = std::max(width, SynopsisOf(c).size());
    std::string text = help::kGeneralHead;
    for (const CommandSpec& c : AllCommands()) {
        std::string synopsis = SynopsisOf(c);
        synopsis.resize(width + 2, ' ');
        text += "  " + synopsis + c.Summary + "\n";
    }
    return text + help::kGeneralTail;
}

// The version macro is a string literal, joined to the text around it at compile time.
std::string VersionText() { return "norrith (Brevand) " BREVAND_VERSION "\n"; }

}  // namespace cli
