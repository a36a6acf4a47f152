#pragma once
// What the tests that run the program binary share: a program folder made
// from the demo folder, and reading what the program wrote and said.

#include <QString>
#include <QStringList>

// The demo folder's files and the generated ones (XLINE.DAT, the position
// databases) copied into `folder`, as scripts/run sets up a folder.
bool CopyDemoFolder(const QString& folder);
// The lines of a file the program wrote (CR LF ends), empty ones left out.
QStringList FileLines(const QString& path);
// The blank-separated items of a line.
QStringList Numbers(const QString& line);
// The messages a non-interactive run wrote: its "title [icon]: text" lines.
int MessageCount(const QString& err);
