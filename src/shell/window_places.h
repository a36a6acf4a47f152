#pragma once
// Where the program's windows open, and what only this program remembers
// between runs.
//
// The first time, a window opens where it hides nothing the user works in:
// the main window at the top left of the screen, every other window beside
// the windows already open (the strip chart beside the main window, the stage
// map beside the move window), on the side where it covers the least of them
// and never the main window when there is room. After that each window opens
// where the user left it, with its size (a window the user never moved is
// placed anew at each show, beside what is open then). A place on a screen that is no longer
// there (a projector unplugged) is given up for a first placement.
//
// The places and the strip chart's intervals are kept in the program's own
// settings file, ~/.config/vellograph/vellograph.conf (under
// $XDG_CONFIG_HOME when set), never in TARNIVEX.INI, which the sibling program
// shares.

#include <QList>
#include <QRect>
#include <QSettings>
#include <QString>
#include <memory>

class QWidget;

// The settings file of this program.
QString ProgramSettingsPath();
std::unique_ptr<QSettings> OpenProgramSettings();

// Places every window of the program (a top-level window named "Form...",
// modal dialogs aside) when it is first shown, and remembers its place when
// it is hidden. Installed once on the application, by the main window.
void InstallWindowPlaces();

// The place of `window` now: its remembered place when that is on a screen,
// else a first placement among the program's windows that are open.
void PlaceWindow(QWidget* window);
// Keeps the place of `window`, or of every open window of the program.
void RememberWindowPlace(const QWidget* window);
void RememberOpenWindowPlaces();

// A first placement: the top left of a frame of `size` on the `screen` area
// that overlaps the `open` frames the least, the first of them (the main
// window) counting most; beside the last opened window where that is as good.
QPoint FirstPlace(const QSize& size, const QList<QRect>& open, const QRect& screen);

// Whether a window's frame at `frame` can be reached by its title bar on one
// of the `screens`.
bool PlaceIsOnAScreen(const QRect& frame, const QList<QRect>& screens);
