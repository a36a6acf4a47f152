#pragma once
// The serial link of interface type 1 to a JEOL column controller
// (column_protocol.h): the port is opened when the configuration has a
// column control of its own (an operating-voltage, beam-current or
// beam-size control of a type above 0), and the accelerating-voltage status
// is asked for when the operating voltage control is of type 1.
//
// What the DCX driver calls:
//   ZylJEOLColumnOpen()   at the end of its opening; ErrorFlag when it failed
//   ZylJEOLColumnClose()  at its close (nothing when the port is not open)
//   ZylJEOLString() ...   one command, and with mode 1 its reply
//
// Every failure puts the beam off the sample first (the driver's beam-off),
// then shows one warning titled with the procedure's name and sets
// ErrorFlag. A reply line that does not come within ZylColumnReplySeconds
// ends the wait with the exchange's time-out message; Cancel ends it without
// a message; a port that went away has said so once, and the calls after it
// fail without another.

#include <QString>
#include <cstdint>

class SerialLink;

// How long a command waits for its reply line, seconds. The controller
// answers at once; the bound ends a wait on one that never does.
inline constexpr double ZylColumnReplySeconds = 10.0;

// True when the configuration has a column control the link serves.
bool ZylJEOLColumnConfigured();

// Opens the port for the column (when configured) with its log lines, then
// asks the accelerating-voltage status (when the operating voltage control
// is of type 1) and logs "JEOL Accelerating Voltage Status: " + the reply.
// Failures are titled `procedure` (the port refusing) or with the link's
// procedures; the port is closed again after a failure.
void ZylJEOLColumnOpen(const QString& procedure = QStringLiteral("ZylInitInterface"));
// Closes the port when it was opened, logging that it does.
void ZylJEOLColumnClose();

// Sends `text` (a command, its leading line feed optional); with mode 1
// also reads the reply, whose data then replaces `text`.
void ZylJEOLString(int16_t mode, QString& text);
// Writes one command, framed.
void ZylJEOLStringOutput(const QString& text);
// Reads one reply line and returns its data; ErrorFlag on failure.
QString ZylJEOLStringInput();
// Discards unsent output and drops all waiting input.
void ZylJEOLStringClear();

// The column's port while it is open, else null (tests look at it).
SerialLink* ZylJEOLColumnPort();
