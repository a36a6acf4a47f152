#pragma once
// Context help: every window carries the help topic number of its name (kept
// as the window's property "helpContextId"), and F1 in any window, modal
// dialogs included, opens the user guide at that window's section in the
// desktop's browser. The guide is one HTML page whose sections are named
// after the windows ("index.html#FormMOVE").

#include <QString>
#include <QUrl>
#include <functional>

class QObject;
class QWidget;

// Looks up a window's help topic by its name; set at start to the
// help-context file's reader. Unset, every window gets topic 1.
inline std::function<int(const QString& windowName)> HelpContextLookup;

// Sets the window's help topic from its objectName.
void SetHelpContext(QWidget* window);
int HelpContext(const QWidget* window);

// The user guide that comes with the program: share/vellograph/guide/index.html
// beside the program's bin/ folder (installed, or in the build tree).
QString UserGuidePath();

// The guide's section of a window: its name when it is one of the program's
// windows ("FormMOVE"), else the main window's.
QString HelpSection(const QWidget* window);

// The address F1 in `window` opens; the guide's start for no window.
QUrl HelpUrl(const QWidget* window);

// Opens the guide (Settings.HelpFileName) at the section of `window`, or at
// its start for no window. False when the guide is missing or no browser took
// it; the first such problem in a run is said in a message naming where the
// guide was looked for. Later presses try again, so F1 works once the guide
// is there.
bool ShowHelp(const QWidget* window = nullptr);
inline bool HelpProblemReported = false;

// Makes F1 open the help of the window it is pressed in, in every window of
// the program, modal dialogs included (a window shortcut does not reach into
// a modal dialog, and some controls keep the key for themselves). Installed
// once on the application.
void InstallHelpKey();
