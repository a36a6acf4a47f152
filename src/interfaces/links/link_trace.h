#pragma once
// Debug-mode traces of what a link sends and receives. Text lines are
// written as text with their line ends shown as <CR> and <LF>; anything with
// other control bytes or bytes above 127 is a binary frame, written as hex.
// Long transfers are clipped so that a trace stays readable. Secrets never
// reach a trace: a link that sends one traces asterisks instead.

#include <QByteArray>
#include <QString>

enum class LinkDirection { Sent, Received };

// Bytes shown of one transfer before the trace is clipped.
inline constexpr int LinkTraceClip = 160;

// The trace text of `bytes`: "text" or hex "41 00 ff", clipped to
// LinkTraceClip bytes with " ... (<n> bytes)" after.
QString LinkTraceText(const QByteArray& bytes);

// The trace line: "<link> sent: <text>" / "<link> received: <text>".
QString LinkTraceLine(const QString& link, LinkDirection direction, const QByteArray& bytes);

// Writes the trace line to the log in debug mode.
void LinkTrace(const QString& link, LinkDirection direction, const QByteArray& bytes);

// Writes "<link> sent: ********" in debug mode in place of a password and its
// line end; the asterisks are always eight, so not even its length shows.
void LinkTraceSecret(const QString& link);

// Writes "<link> <event>" in debug mode (connected, closed, an error text).
void LinkTraceEvent(const QString& link, const QString& event);
