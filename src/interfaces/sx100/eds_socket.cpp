/*
 * Connects SocketPGT's data and error signals to its two handlers, each run under RunEventHandler
 * with the handler's name. Arriving bytes are appended to the receive buffer. An error shows a
 * message, sets ErrorFlag and, in state 1 or 3, empties the buffer and aborts the socket.
 */
#include "interfaces/sx100/eds_socket.h"

#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/shell_state.h"

EdsSocket::EdsSocket(QObject* parent) : QObject(parent), link_(QStringLiteral("SocketPGT"), this) {
    setObjectName(QStringLiteral("SocketPGT"));
    // nothing waits on this socket: its handlers say what happens
    link_.setReportsLoss(false);
    connect(&link_, &ByteLink::dataArrived, this,
            [this](qsizetype count) { SocketPGTDataArrival(count); });
    connect(&link_, &TcpLink::socketError, this,
            [this](int code, const QString& text) { SocketPGTError(code, text); });
}

void EdsSocket::SocketPGTDataArrival(qsizetype count) {
    RunEventHandler("SocketPGT_DataArrival", [&] {
        // Takes no more than the link holds, so a count larger than what is buffered cannot take
        // past its end.
        buffer_ += link_.take(std::min(count, link_.received().size()));
    });
}

void EdsSocket::SocketPGTError(int code, const QString& text) {
    RunEventHandler("SocketPGT_Error", [&] {
        IOMsgBox(SocketErrorEventText(code, text), 0, QStringLiteral("SocketError"));
        Shell.ErrorFlag = true;
        const int state = ControlState(link_.socket().state());
        // The state is read after the message box returns, as the socket stands then.
        if (state == 1 || state == 3) {
            buffer_.clear();
            link_.abort();
        }
    });
}

int EdsSocket::ControlState(QAbstractSocket::SocketState state) {
    switch (state) {
        case QAbstractSocket::UnconnectedState:
            return 0;
        case QAbstractSocket::BoundState:
            return 1;
        case QAbstractSocket::ListeningState:
            return 2;
        case QAbstractSocket::HostLookupState:
            return 4;
        case QAbstractSocket::ConnectingState:
            return 6;
        case QAbstractSocket::ConnectedState:
            return 7;
        case QAbstractSocket::ClosingState:
            return 8;
    }
    // A state not named in the switch counts as closed.
    return 0;
}
