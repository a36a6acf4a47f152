#pragma once
// Context help: every window carries the help topic number of its name (kept
// as the window's property "helpContextId"), and F1 in any window opens the
// program's help file with the desktop's viewer where there is one.

#include <QString>
#include <functional>

class QWidget;

// Looks up a window's help topic by its name; set at start to the
// help-context file's reader. Unset, every window gets topic 1.
inline std::function<int(const QString& windowName)> HelpContextLookup;

// Sets the window's help topic from its objectName.
void SetHelpContext(QWidget* window);
int HelpContext(const QWidget* window);

// Opens the help file (Settings.HelpFileName); false when it is missing or
// no viewer took it, which the first time in a run is said in a message
// naming where the file was looked for.
bool ShowHelp();
inline bool HelpProblemReported = false;
