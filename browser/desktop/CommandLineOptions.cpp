/*
 * Turns the program's arguments into one action: run (with at most one database file, made
 * absolute), or print the help, the version or a refusal. Parse decides from the decoded arguments
 * alone and needs no display. Answer then prints what a non-run action asks for and gives the exit
 * status: help and version go to standard output with 0, refusals to standard error with 2.
 */
#include "CommandLineOptions.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "BrevandVersion.h"

namespace {

const QString ProgramName = QStringLiteral("brevand");

// The message is printed by Answer after the program's name and before the usage lines.
CommandLineOptions Refusal(const QString& error)
{
    CommandLineOptions options;
    options.Do = CommandLineOptions::Action::Refuse;
    options.Error = error;
    return options;
}

void Print(std::FILE* stream, const QString& text)
{
    // Encoded for the terminal's locale; the flush puts the text out before main returns the
    // status.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

CommandLineOptions CommandLineOptions::Parse(const QStringList& arguments)
{
    QStringList operands;
    bool optionsEnded = false;
    // Help and version return at the first such option, so "--help --bogus" prints the help while
    // "--bogus --help" is refused.
    for (const QString& argument : arguments) {
        // "-" alone is an operand, as in every GNU program; "--" ends the
        // options, so that a file whose name begins with "-" can be named.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            operands << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            CommandLineOptions options;
            options.Do = Action::Help;
            return options;
        } else if (argument == QLatin1String("--version")) {
            CommandLineOptions options;
            options.Do = Action::Version;
            return options;
        } else if (argument.startsWith(QLatin1String("--"))) {
            return Refusal(QStringLiteral("unrecognized option '%1'").arg(argument));
        } else {
            // Only "-h" exactly is help, so "-hx" lands here too and reports 'hx'.
            return Refusal(QStringLiteral("invalid option -- '%1'").arg(argument.mid(1)));
        }
    }
    // Checked only after every argument, so a bad option anywhere is reported before an extra
    // operand: "a b" gives "extra operand 'b'".
    if (operands.size() > 1)
        return Refusal(QStringLiteral("extra operand '%1'").arg(operands.at(1)));

    CommandLineOptions options;
    if (!operands.isEmpty())
        options.File = QFileInfo(operands.first()).absoluteFilePath();
    return options;
}

QStringList CommandLineOptions::ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    // Index 0 is the program's name.
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}

QString CommandLineOptions::HelpText()
{
    return QStringLiteral(
        "Usage: brevand [OPTION]... [FILE]\n"
        "Browse and search an IPv4 location database in the QQWry format (.dat).\n"
        "\n"
        "With FILE, open that database at start, as File > Open would.\n"
        "\n"
        "  -h, --help     display this help and exit\n"
        "      --version  output version information and exit\n"
        "\n"
        "Keys in the window:\n"
        "  Ctrl+O         open a database\n"
        "  F3             search (again), from the grid or the search button\n"
        "  Ctrl+C         copy the grid's current row to the clipboard\n"
        "\n"
        "A database file dropped on the window is opened too.\n");
}

QString CommandLineOptions::VersionText()
{
    return ProgramName + QStringLiteral(" ") + QStringLiteral(BREVAND_VERSION) + QLatin1Char('\n');
}

QString CommandLineOptions::UsageText()
{
    return QStringLiteral("Usage: brevand [OPTION]... [FILE]\n"
                          "Try 'brevand --help' for more information.\n");
}

int CommandLineOptions::Answer() const
{
    switch (Do) {
    case Action::Help:
        Print(stdout, HelpText());
        return 0;
    case Action::Version:
        Print(stdout, VersionText());
        return 0;
    case Action::Refuse:
        Print(stderr, ProgramName + QStringLiteral(": ") + Error + QLatin1Char('\n') + UsageText());
        return 2;
    case Action::Run:
        break;
    }
    // Reached for Run only.
    return -1;
}
