#pragma once
// The help topic of each window. The shared installation's help-context file
// QUORRAHLP.INI lists, in a section named after each program's executable,
// the context number of every window by its name ("FormMAIN=...").

#include <QString>
#include <cstdint>

inline const QString HelpContextFileName = QStringLiteral("QUORRAHLP.INI");

// The help context number of the window `windowName`: its key in this
// program's section, else the main window's, else 1 (also when the program
// folder has no help-context file). An empty name gives the main window's.
int16_t IOGetHelpContextID(const QString& windowName);
