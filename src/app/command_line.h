#pragma once
// The program's command line:
//   vellograph [--program-dir DIR] [--non-interactive] [--record N --export FILE]
//              [--version] [--help]

#include <QString>
#include <QStringList>

struct CommandLine {
    QString programDirectory;  // empty: the executable's folder
    bool nonInteractive = false;
    int recordPoints = 0;  // 0: no unattended recording
    QString exportFile;
    bool showVersion = false;
    bool showHelp = false;
    QString error;  // non-empty: the command line was refused
};

CommandLine ParseCommandLine(const QStringList& arguments);
QString CommandLineUsage();
