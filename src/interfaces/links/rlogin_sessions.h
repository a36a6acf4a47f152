#pragma once
// The main window's six rlogin sessions, RemoteCmdJeol(0..5). A session's
// error event becomes the log line "Jeol Rlogin [i] error <code>: <text>";
// its other events (connected, disconnected, data read) belong to the driver
// that uses the sessions, which connects to them.

#include <array>

#include "interfaces/links/rlogin_client.h"

inline constexpr int RloginSessionCount = 6;

class RloginSessions : public QObject {
    Q_OBJECT

  public:
    explicit RloginSessions(QObject* parent = nullptr);
    RloginClient& operator[](int index) { return *sessions_.at(index); }
    static bool validIndex(int index) { return index >= 0 && index < RloginSessionCount; }
    // Drops every session at once.
    void abortAll();

  private:
    std::array<RloginClient*, RloginSessionCount> sessions_{};
};

// The program's sessions (made on first use, on the application object).
RloginSessions& RemoteCmdJeol();
