#pragma once
// The program's command line:
//   vellograph [--program-dir DIR] [--non-interactive] [--move LIST]
//              [--record N --export FILE] [--version] [--help]
// It is read before any window or application object exists, so that --help,
// --version and a wrong option work on a terminal with no display.

#include <QString>
#include <QStringList>

struct CommandLine {
    QString programDirectory;  // empty: the executable's folder
    bool nonInteractive = false;
    int recordPoints = 0;  // 0: no unattended recording
    QString exportFile;
    QString moveList;  // empty: no move from the command line
    bool showVersion = false;
    bool showHelp = false;
    QString error;  // non-empty: the command line was refused
    // set at start, not by the command line: the note that the program folder
    // was just prepared from the demo folder, for the log
    QString preparedNote;
};

// `arguments` starts with the program's own name, as argv does.
CommandLine ParseCommandLine(const QStringList& arguments);
CommandLine ParseCommandLine(int argc, char** argv);

// Whether no one may be at a screen: the program then runs without a display
// if there is none.
bool RunsUnattended(const CommandLine& commandLine);
QString CommandLineUsage();
