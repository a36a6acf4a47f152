#pragma once
// The JEOL 8900 host's console over rlogin, as pure functions over text:
// taking lines out of a session's receive buffer, stripping the host prompt,
// building structured command lines ("xm_command spc_posit 1 3 85.123") and
// reading their reply lines ("spc_posit READ 2 3 85.1234", "spc_posit SET -2 3")
// into records, the per-keyword reply mailboxes, and the debug listings.
// Nothing here knows about links, windows or time.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

inline constexpr char JeolPromptMarker[] = "]%>";
inline constexpr char RloginLineTerminator[] = "\r\n";
// Unit 0 carries the column, stage and beam traffic, unit s spectrometer s.
inline constexpr int JeolUnitCount = 6;
inline constexpr int16_t JeolOptionSet = 1;
inline constexpr int16_t JeolOptionRead = 2;

// One structured command or reply. Data(i) is Data[i - 1].
struct JeolCommand {
    QString OutgoingString;
    QString IncomingString;
    QString Command;  // empty: an empty mailbox slot
    int16_t SetReadOption = 0;
    QString SetOrReadString;
    int16_t ErrorCode = 0;
    int16_t UnitNumber = 0;
    int16_t NumberOfData = 0;
    QStringList Data;
};

// A structured command to send: keyword, option, unit and data texts.
JeolCommand JeolRequest(const QString& keyword, int16_t option, int16_t unit,
                        const QStringList& data = {});

// A data value as the host reads it: the signed number form without its
// leading blank, no zero before the point below 1 (85.123, .5, -.25).
QString JeolDataText(float value);
QString JeolDataText(int value);

// "xm_command <keyword> <option>[ <unit>][ <data>...]": unit 0 is never written.
QString JeolCommandLine(const JeolCommand& command);

// --- lines ---

// The length of the first whole line at the front of `buffer`, through its
// carriage return + line feed; -1 while there is none. With `promptTail`, a
// buffer that holds no line end but ends in the host prompt ("HOST]%> ",
// nothing but blanks after the marker) is a line too: the host prints its
// prompt without a line end and waits.
qsizetype RloginLineLength(const QByteArray& buffer, bool promptTail = false);
// The text of a line taken from the buffer, without its terminator, trimmed.
QString RloginLineText(const QByteArray& line);
// Takes the first whole line out of `buffer` (RloginLineLength); an empty
// text when there is none.
QString RloginGetData(QByteArray& buffer, bool promptTail = false);

// The host prompt at the front of a line: up to and including the marker,
// trimmed; the rest after it, trimmed. Without the marker the prompt is
// empty and the rest is the whole line, trimmed.
struct StrippedPrompt {
    QString prompt;
    QString rest;
};
StrippedPrompt JeolRloginStripPrompt(const QString& line);

// --- replies ---

// What a line (its prompt stripped) is to the structured-command reader.
struct JeolReplyParse {
    enum Kind {
        Ignored,  // blank, or not a reply (a login banner, a shell's output)
        Echo,     // the echo of a structured command: "xm_..."
        Reply,    // a reply, in `reply`
        Failed,   // a reply that cannot be read: `failure` says why
    };
    Kind kind = Ignored;
    JeolCommand reply;
    // "Empty string" (the token reader ran out of tokens) or "Overflow" (a
    // number beyond the 16-bit range)
    QString failure;
};
// Reads `rest` received on connection `unit`: keyword, SET or READ, then an
// error code and its unit, or a data count and that many data values.
JeolReplyParse JeolParseReply(const QString& rest, int16_t unit);

// The reply keywords, and whether their replies are kept per unit (spc_).
bool JeolKnownReplyKeyword(const QString& keyword);
bool JeolPerUnitKeyword(const QString& keyword);

// Replies are kept in the link's reply mailbox (links/reply_mailbox.h)
// under a key of keyword, unit (spectrometer keywords only, 0 otherwise)
// and option: "spc_posit 3 2", "stg_posit 0 2".
QString JeolReplyKey(const QString& keyword, int unit, int16_t option);

// The key a reply read from a line is kept under: a spectrometer reply that
// carries data belongs to the spectrometer of its first value, an error
// reply to the unit it names.
enum class JeolFiling { Ok, UnknownKeyword, UnitOutOfRange };
JeolFiling JeolFilingKey(const JeolCommand& reply, QString& key);

// --- listings ---

// The debug listing of a command (direction 1, outgoing) or a reply (2): an
// empty line, the command and its fields, then its data values.
QStringList JeolRloginCommandListing(int direction, const JeolCommand& command);
QStringList JeolRloginDataListing(const JeolCommand& command);
