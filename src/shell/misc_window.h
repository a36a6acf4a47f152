#pragma once
// Placing and decorating windows: centring, keeping on top, the program's
// icon, selecting a text box's text, and the twips of the window designs
// (1440 twips are one logical inch, 15 twips a pixel at 96 dots per inch).

#include <QIcon>
#include <QList>

class QWidget;

// Places the window in the middle of its screen's available area.
void MiscCenterForm(QWidget* window);

// Keeps the window above all others (on) or releases it (off) without
// activating it; a visible window stays visible and where it was.
void MiscAlwaysOnTop(bool on, QWidget* window);

// Brings the window before the user: shown, restored when it was
// minimised (a maximised window stays maximised), in front and active.
void MiscShowWindow(QWidget* window);

// Gives the window the program's icon.
void MiscLoadIcon(QWidget* window);

// The program's icon (a strip-chart trace with a peak), drawn once.
QIcon ProgramIcon();

// Selects the whole text of `control` when it is a text box (QLineEdit,
// QTextEdit, QPlainTextEdit); anything else is left alone.
void MiscSelectText(QWidget* control);

// Tab visits `widgets` in this order (the window's layout order: rows from
// top to bottom, each from left to right, a group's controls together).
void MiscTabOrder(const QList<QWidget*>& widgets);

// Twips and pixels at the logical resolution of the primary screen (96 dots
// per inch when there is none).
double LogicalDotsPerInch();
int TwipsToPixels(double twips);
double PixelsToTwips(int pixels);
