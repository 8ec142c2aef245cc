// What the program's command line asks for: a database to open at start, or
// only the help or the version, or nothing it understands.
#pragma once

#include <QString>
#include <QStringList>

class CommandLineOptions {
public:
    enum class Action {
        Run,      // start the window, with File if one was given
        Help,     // print HelpText() to standard output, exit 0
        Version,  // print VersionText() to standard output, exit 0
        Refuse,   // print Error and the usage to standard error, exit 2
    };

    // The arguments after the program's name, in the order given. Reads no
    // display and needs no application object.
    static CommandLineOptions Parse(const QStringList& arguments);

    // The arguments of main() after the program's name, decoded as file
    // names are.
    static QStringList ArgumentsOf(int argc, char* argv[]);

    static QString HelpText();
    static QString VersionText();
    // The usage line and where to read more, after an error.
    static QString UsageText();

    // Prints what Help, Version and Refuse ask for and returns the exit
    // status; for Run it prints nothing and returns -1.
    int Answer() const;

    Action Do = Action::Run;
    // The database to open at start, as an absolute path; empty for none.
    QString File;
    // Why the arguments were refused.
    QString Error;
};
