/*
 * Turns command text into framed bytes and sorts each reply line into exactly one check. Because
 * of the bound on reply length, a read stops after the longest line plus one character when no
 * carriage return comes. ZylParseColumnReply then finds no line end in that take and calls it too
 * long, instead of the read waiting on.
 */
#include "interfaces/dcx/column_protocol.h"

#include "interfaces/links/link_exchange.h"
#include "interfaces/links/link_trace.h"

namespace {

// The command without its framing: a leading line feed dropped, blanks
// around it trimmed.
QString CommandWord(const QString& text) {
    QString command = text;
    if (command.startsWith('\n')) command.remove(0, 1);
    return command.trimmed();
}

}  // namespace

QByteArray ZylColumnCommandBytes(const QString& text) {
    // trimmed also strips a carriage return or line feed at either end of the text, so the frame's
    // own characters are never doubled.
    return '\n' + CommandWord(text).toLatin1() + '\r';
}

QString ZylColumnCommandLogText(const QString& text) {
    return LinkTraceText('\n' + CommandWord(text).toLatin1());
}

qsizetype ZylColumnReplyLength(const QByteArray& buffer) {
    return BoundedLineLength(buffer, '\r', ZylColumnMaxReplyLength);
}

ZylColumnReply ZylParseColumnReply(const QByteArray& taken) {
    ZylColumnReply reply;
    const std::optional<QByteArray> line = BoundedLineContent(taken, '\r');
    reply.text = QString::fromLatin1(line.value_or(taken));
    // Without a line end, the whole take becomes the text and the line counts as too long; 33
    // characters with no carriage return land here.
    if (!line || reply.text.size() > ZylColumnMaxReplyLength) {
        reply.check = ZylColumnReplyCheck::TooLong;
    } else if (reply.text.isEmpty()) {
        reply.check = ZylColumnReplyCheck::Empty;
    } else if (reply.text.at(0) != '!') {
        reply.check = ZylColumnReplyCheck::NoBang;
    } else {
        // "!0ON" gives status "0" and data "ON"; a bare "!" gives an empty status, which is
        // Refused with the unknown-error text naming no code.
        reply.status = reply.text.mid(1, 1);
        reply.data = reply.text.mid(2).trimmed();
        reply.check =
            reply.status == "0" ? ZylColumnReplyCheck::Ok : ZylColumnReplyCheck::Refused;
    }
    return reply;
}

QString ZylColumnStatusText(const QString& status) {
    if (status == "3") return "Format error (a nonexistent command was specified)";
    if (status == "4") return "Argument error (an uninterpretable argument was specified)";
    if (status == "5") return "Command execution impossible (busy for other command execution)";
    if (status == "6")
        return "Command execution impossible (mismatch in interpretation of the entered command)";
    return "Unknown error from Zyl serial port (error code was " + status + ")";
}

QString ZylColumnReplyMessage(const ZylColumnReply& reply) {
    switch (reply.check) {
        case ZylColumnReplyCheck::Ok:
            return {};
        case ZylColumnReplyCheck::TooLong:
            return "Input string is too long";
        case ZylColumnReplyCheck::Empty:
            return "Input string is zero length";
        case ZylColumnReplyCheck::NoBang:
            return "Bang (!) was not returned as first character in input string";
        case ZylColumnReplyCheck::Refused:
            return ZylColumnStatusText(reply.status);
    }
    return {};
}
