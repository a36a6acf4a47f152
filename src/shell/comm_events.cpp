/*
 * Turns communication link events into user messages and log lines. A serial event code is looked
 * up in a fixed table. A code with text becomes a warning through ReportFailure, and any other
 * code is dropped. Link errors and mail client errors always reach the log, while connect and
 * disconnect lines appear only in debug mode.
 */
#include "shell/comm_events.h"

#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"

QString CommSerialPortEventText(int eventCode) {
    switch (eventCode) {
        case 1001:
            return "Break signal detected";
        case 1002:
            return "Clear To Send Timeout";
        case 1003:
            return "Data Set Ready Timeout";
        case 1004:
            return "Framing Error";
        // The table skips 1005, so that code is ignored like any unknown one.
        case 1006:
            return "Port Overrun";
        case 1007:
            return "Carrier Detect Timeout";
        case 1008:
            return "Receive Buffer Overflow";
        case 1009:
            return "Parity Error";
        case 1010:
            return "Transmit Buffer Full";
        default:
            return {};
    }
}

bool CommSerialPortOnComm(int eventCode) {
    const QString text = CommSerialPortEventText(eventCode);
    // An empty text marks a code that is not an error, so nothing is shown and ErrorFlag is left
    // alone.
    if (text.isEmpty()) return false;
    ReportFailure("CommSerialPort", text);
    return true;
}

void RemoteCmdJeolError(int index, int errorCode, const QString& errorText) {
    IOWriteLog("Jeol Rlogin [" + QString::number(index) + "] error " + NumberText(errorCode) +
               ": " + errorText);
}

void SmtpClientConnected(const QString& serverAddress) {
    if (Shell.DebugMode) IOWriteLog("Connected to " + serverAddress);
}

void SmtpClientDisconnected(const QString& serverAddress) {
    if (Shell.DebugMode) IOWriteLog("Disconnected from " + serverAddress);
}

void SmtpClientError(const QString& errorText) { IOWriteLog("Error in SMTP client: " + errorText); }
