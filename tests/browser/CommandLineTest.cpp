// The program's command line: what each form of it asks for, and the real
// brevand answering --help, --version and a wrong option without a display.
#include <QDir>
#include <QProcess>
#include <QtTest>

#include "BrevandVersion.h"
#include "CommandLineOptions.h"
#include "QtTestRegistry.h"

using Action = CommandLineOptions::Action;
// Needed so that QTest columns and QFETCH can carry the Action enum; addColumn<Action> relies on
// it being a registered metatype.
Q_DECLARE_METATYPE(CommandLineOptions::Action)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void realProgramWithoutADisplay_data();
    void realProgramWithoutADisplay();
    void helpBeginsWithTheUsageLine();
};

// Each row pairs an argument list with the action, file and error message Parse must report;
// together they show that an unknown option wins over a later --help, that -- turns the next word
// into a file, and that a second file is refused.
void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("file");  // relative to the current folder
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList{} << Action::Run << "" << "";
    QTest::newRow("a file") << QStringList{"db.dat"} << Action::Run << "db.dat" << "";
    QTest::newRow("an absolute file") << QStringList{"/tmp/x/db.dat"} << Action::Run << "/tmp/x/db.dat" << "";
    QTest::newRow("a Chinese name") << QStringList{"地址.dat"} << Action::Run << "地址.dat" << "";
    QTest::newRow("- is a file") << QStringList{"-"} << Action::Run << "-" << "";
    QTest::newRow("-- ends options") << QStringList{"--", "-style"} << Action::Run << "-style" << "";
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << "" << "";
    QTest::newRow("-h") << QStringList{"-h"} << Action::Help << "" << "";
    // A later --version wins over an earlier file, and the file is then not reported at all.
    QTest::newRow("--version after a file") << QStringList{"db.dat", "--version"} << Action::Version << "" << "";
    QTest::newRow("unknown long option")
        << QStringList{"--open", "db.dat"} << Action::Refuse << "" << "unrecognized option '--open'";
    QTest::newRow("unknown before --help")
        << QStringList{"--bogus", "--help"} << Action::Refuse << "" << "unrecognized option '--bogus'";
    // Options that Qt itself would accept, such as -style, are refused like any other; the message
    // quotes the whole word after the single dash.
    QTest::newRow("Qt's own option") << QStringList{"-style", "fusion"} << Action::Refuse << ""
                                     << "invalid option -- 'style'";
    QTest::newRow("two files") << QStringList{"a.dat", "b.dat"} << Action::Refuse << ""
                               << "extra operand 'b.dat'";
    // An argument glued to --help makes it unrecognized rather than a request for help.
    QTest::newRow("--help=x") << QStringList{"--help=x"} << Action::Refuse << ""
                              << "unrecognized option '--help=x'";
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, file);
    QFETCH(QString, error);

    const CommandLineOptions options = CommandLineOptions::Parse(arguments);
    QCOMPARE(options.Do, action);
    // The expected file is made absolute against the current folder, so Parse must resolve
    // relative names: "db.dat" run from /home/u compares with /home/u/db.dat, and the "-" row
    // expects the current folder plus "/-", a plain file name.
    QCOMPARE(options.File, file.isEmpty() ? QString() : QDir::current().absoluteFilePath(file));
    QCOMPARE(options.Error, error);
}

void CommandLineTest::realProgramWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Help is compared with HelpText itself, so the program must print exactly that text on
    // standard output, nothing on standard error, and exit with 0.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << CommandLineOptions::HelpText() << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("brevand " BREVAND_VERSION "\n") << "";
    // A wrong option exits with 2 and writes the error, the usage line and the pointer to --help
    // on standard error only.
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << ""
        << "brevand: unrecognized option '--bogus'\n"
           "Usage: brevand [OPTION]... [FILE]\n"
           "Try 'brevand --help' for more information.\n";
}

void CommandLineTest::realProgramWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // With the X platform and no display, any use of one would abort.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    // Both display variables go, so neither kind of session the test runs in can lend the child a
    // display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess brevand;
    brevand.setProcessEnvironment(environment);
    // BREVAND_EXECUTABLE must be a string literal macro, since QStringLiteral pastes it in.
    brevand.start(QStringLiteral(BREVAND_EXECUTABLE), arguments);
    // Waits at most 20 seconds, so a program that hangs fails here instead of stalling the run.
    QVERIFY(brevand.waitForFinished(20000));
    // NormalExit rules out a crash or an abort, which the exit code alone would not show.
    QCOMPARE(brevand.exitStatus(), QProcess::NormalExit);
    QCOMPARE(brevand.exitCode(), status);
    // Each stream is decoded as UTF-8 and compared whole, so any extra line or stray output fails.
    QCOMPARE(QString::fromUtf8(brevand.readAllStandardOutput()), out);
    QCOMPARE(QString::fromUtf8(brevand.readAllStandardError()), err);
}

void CommandLineTest::helpBeginsWithTheUsageLine()
{
    // The GNU form, which the manual page quotes.
    QVERIFY(CommandLineOptions::HelpText().startsWith(
        QStringLiteral("Usage: brevand [OPTION]... [FILE]\n")));
    // The short usage text must open with the same line as the full help.
    QVERIFY(CommandLineOptions::UsageText().startsWith(
        QStringLiteral("Usage: brevand [OPTION]... [FILE]\n")));
}

// Registered with the GUI-less variant, unlike the other test classes here, which use
// QTTEST_REGISTER.
QTTEST_REGISTER_GUILESS(CommandLineTest)
#include "CommandLineTest.moc"
