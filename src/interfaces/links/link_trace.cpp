/*
 * Turns one transfer into one log line. The whole transfer is checked for printable ASCII plus CR,
 * LF and tab. Its first LinkTraceClip bytes are then written either as text with those three bytes
 * spelled out, or as hex. The logging functions write only when Shell.DebugMode is set.
 */
#include "interfaces/links/link_trace.h"

#include "shell/log.h"
#include "shell/shell_state.h"

namespace {

bool IsTextByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7f) || c == '\r' || c == '\n' || c == '\t';
}

}  // namespace

QString LinkTraceText(const QByteArray& bytes) {
    const QByteArray shown = bytes.left(LinkTraceClip);
    bool text = true;
    // The scan covers all of `bytes`, not just the clipped part, so one binary byte past the clip
    // still turns the shown part into hex.
    for (char c : bytes)
        if (!IsTextByte(c)) {
            text = false;
            break;
        }
    QString out;
    if (text) {
        for (char c : shown) {
            if (c == '\r')
                out += "<CR>";
            else if (c == '\n')
                out += "<LF>";
            else if (c == '\t')
                out += "<TAB>";
            else
                out += QLatin1Char(c);
        }
    } else {
        out = QString::fromLatin1(shown.toHex(' '));
    }
    // Example: 300 text bytes give 160 characters followed by " ... (300 bytes)".
    if (bytes.size() > shown.size()) out += " ... (" + QString::number(bytes.size()) + " bytes)";
    return out;
}

QString LinkTraceLine(const QString& link, LinkDirection direction, const QByteArray& bytes) {
    return link + (direction == LinkDirection::Sent ? " sent: " : " received: ") +
           LinkTraceText(bytes);
}

void LinkTrace(const QString& link, LinkDirection direction, const QByteArray& bytes) {
    if (!Shell.DebugMode || bytes.isEmpty()) return;
    IOWriteLog(LinkTraceLine(link, direction, bytes));
}

void LinkTraceSecret(const QString& link) {
    if (!Shell.DebugMode) return;
    IOWriteLog(link + " sent: ********");
}

void LinkTraceEvent(const QString& link, const QString& event) {
    if (!Shell.DebugMode) return;
    IOWriteLog(link + " " + event);
}
