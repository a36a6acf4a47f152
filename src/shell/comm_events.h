#pragma once
// What the main window does with the events of the communication links that
// no driver handles itself: serial line errors become a warning, link errors
// and the mail client's state become log lines.

#include <QString>

// A serial port event: the line errors give a warning titled "CommSerialPort"
// and set ErrorFlag; any other code is ignored. Returns whether it warned.
bool CommSerialPortOnComm(int eventCode);
// The text of a serial line error, empty for codes that are not errors.
QString CommSerialPortEventText(int eventCode);

void RemoteCmdJeolError(int index, int errorCode, const QString& errorText);
void SmtpClientConnected(const QString& serverAddress);
void SmtpClientDisconnected(const QString& serverAddress);
void SmtpClientError(const QString& errorText);
