#pragma once
// The JEOL 8900 host simulator: an rlogin server (the server side of RFC
// 1282) on 127.0.0.1 that asks "Password:", logs the user in, shows the
// prompt "jxa8900[<user>]%> ", echoes what is typed as a terminal does
// (the password excepted) and runs each line on one shared host model
// (jeol8900_host.h). Structured replies come after the prompt, as the host's
// answers come after its shell has returned; a count's reply comes when the
// count time is over.
//
// The tests drive it in the same event loop as the program; the command
// line program vellograph-jeol8900-sim runs it for a lab.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "jeol8900_host.h"

struct Jeol8900SimOptions {
    QString password = "jeol";
    Jeol8900HostOptions host;
    // what is typed is echoed, as a terminal does; off, a host that does not
    bool echo = true;
    // every byte sent and each line received written to standard output
    bool verbose = false;
};

class Jeol8900Simulator : public QObject {
    Q_OBJECT

  public:
    explicit Jeol8900Simulator(Jeol8900SimOptions options = {}, QObject* parent = nullptr);
    ~Jeol8900Simulator() override;

    // Listens on 127.0.0.1 (`address`) at `port` (0: a free one); false with
    // errorString() when it cannot.
    bool listen(quint16 port = 0, const QString& address = "127.0.0.1");
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

    Jeol8900Host& host() { return *host_; }

    // Sessions logged in and still connected.
    int loggedInCount() const;
    int connectionCount() const;
    // The host drops every session (a host reboot).
    void dropAll();
    // Sends `bytes` on every logged-in session, unasked.
    void sendToAll(const QByteArray& bytes);
    // The number of logins refused for a wrong password.
    int refusedLogins() const { return refused_; }

  private:
    struct Session;
    void onConnection();
    void onBytes(Session& session, const QByteArray& bytes);
    void runLine(Session& session, const QString& line);
    void write(Session& session, const QByteArray& bytes);

    Jeol8900SimOptions options_;
    std::unique_ptr<Jeol8900Host> host_;
    QTcpServer server_;
    QList<Session*> sessions_;
    QList<Session*> ended_;
    std::function<double()> clock_;
    int refused_ = 0;
};
