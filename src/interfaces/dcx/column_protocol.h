#pragma once
// The JEOL column controller's serial protocol, as pure functions over bytes
// and text: nothing here knows about the port, windows or time.
//
// A command is framed as a line feed, the command word and any argument,
// then a carriage return ("<LF>ACCS<CR>"). The controller answers each with
// one line ended by a carriage return: a bang, a status digit and the
// reply's data ("!0ON"). Status 0 is success; 3 to 6 are the controller's
// refusals. A reply line holds at most 32 characters.

#include <QByteArray>
#include <QString>

// The longest reply line the controller sends, its carriage return not counted.
inline constexpr int ZylColumnMaxReplyLength = 32;

// The accelerating-voltage status query the interface makes when it opens.
inline constexpr char ZylColumnAcceleratingVoltageQuery[] = "ACCS";

// The bytes of a command: its text trimmed, framed by a line feed in front
// and a carriage return after. A text that carries its leading line feed
// already ("\nACCS") gets no second one.
QByteArray ZylColumnCommandBytes(const QString& text);

// The text of a command for the log: "\nACCS" → "<LF>ACCS".
QString ZylColumnCommandLogText(const QString& text);

// How much of the front of `buffer` one reply read takes: through the first
// carriage return, or the first ZylColumnMaxReplyLength + 1 characters when
// no carriage return comes within them (a line too long); -1 while neither.
qsizetype ZylColumnReplyLength(const QByteArray& buffer);

enum class ZylColumnReplyCheck {
    Ok,        // bang and status 0: `data` is the reply
    TooLong,   // more than 32 characters before the carriage return
    Empty,     // a carriage return alone
    NoBang,    // the first character is not "!"
    Refused,   // bang and a status other than 0
};

struct ZylColumnReply {
    ZylColumnReplyCheck check = ZylColumnReplyCheck::Ok;
    QString text;    // the line without its carriage return
    QString status;  // the character after the bang (empty when there is none)
    QString data;    // the rest after the status digit, trimmed
};

// Reads the bytes one reply read took (see ZylColumnReplyLength).
ZylColumnReply ZylParseColumnReply(const QByteArray& taken);

// The message of a reply that is not a success; empty for Ok.
QString ZylColumnReplyMessage(const ZylColumnReply& reply);

// The controller's text for a status other than 0: 3 a format error, 4 an
// argument error, 5 and 6 a command it cannot execute now, any other the
// unknown error naming the character.
QString ZylColumnStatusText(const QString& status);
