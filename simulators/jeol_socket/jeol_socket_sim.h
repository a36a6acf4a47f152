#pragma once
// A JEOL socket host of our own (interface type 2): it listens on a loopback
// port and answers the position reads, SPOR (a spectrometer: its position)
// and GPOR (the stage: X, Y, Z), each with a control block and a command
// block as the host sends them (interfaces/jeol_socket/jeol_socket_protocol.h,
// whose codec it shares; the tests pin the literal bytes). The positions
// follow moves made through its own command line (--position, --move, or a
// line typed on its standard input) or by a test: an axis travels to its
// target at its speed, and a read gives the whole number it stands at.
//
// It takes any number of connections, one after another or side by side
// (the program connects again after a loss), and misbehaves on request: the
// failure grammar (failure_plan.h, the target is the command name: SPOR,
// GPOR) with status (the reply's Error Code), silent, garbage (a control
// block that announces no bytes) and drop (the connection closed unanswered);
// and the damaged replies a test or a typed line asks for: a control block
// announcing N bytes, data that are not whole 32-bit values, replies split
// across arrivals.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

#include "axis_travel.h"
#include "failure_plan.h"
#include "simulated_instrument.h"
#include "simulator_clock.h"

class JeolSocketSimulator : public QObject {
    Q_OBJECT

  public:
    struct Options : SimulatedInstrumentOptions {
        Options() {
            spectrometerSpeed = 20.0;
            stageSpeed = 5.0;
        }
        // where each axis stands at the start: spectrometers 1..n, then X, Y, Z
        QList<double> spectrometerStart = {120, 134, 160, 100, 200};
        double stageStart[3] = {50, 50, 5};
        double specLow = 60, specHigh = 260;
        double stageLow[3] = {0, 0, 0};
        double stageHigh[3] = {100, 100, 10};
        // every reply in two pieces this many milliseconds apart (0: whole)
        int splitMs = 0;
        // every block received and every reply sent written to standard output
        bool verbose = false;
    };

    explicit JeolSocketSimulator(const Options& options, QObject* parent = nullptr);
    explicit JeolSocketSimulator(QObject* parent = nullptr);
    ~JeolSocketSimulator() override;

    // Listens on `address` (127.0.0.1) at `port` (0: a free one); false with
    // errorString() when it cannot.
    bool listen(quint16 port = 0, const QString& address = "127.0.0.1");
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }
    // Stops taking connections (those open stay), or takes them again.
    void setAccepting(bool accepting);

    // --- what a test or the command line asks of it ---

    // What goes wrong, and when (failure_plan.h).
    FailurePlan& failures() { return failures_; }
    // The axis of `motor` ("1".."n", "X", "Y", "Z") travels to `target`, or
    // is put there at once; false for an axis it does not have or a target
    // out of its range.
    bool moveTo(const QString& motor, double target);
    bool place(const QString& motor, double target);
    // Where the axis stands now, as a read gives it (a whole number).
    int32_t position(const QString& motor) const;
    // The next reply's control block announces `nBytes`, and its command
    // block follows as usual.
    void announceNext(int32_t nBytes);
    // The next reply carries `extra` bytes after its data values.
    void padNext(int extra);
    void setSplitMs(int milliseconds) { options_.splitMs = milliseconds; }
    // Sends `bytes` on every connection, unasked.
    void sendToAll(const QByteArray& bytes);
    // Closes every connection (a host restarted).
    void dropAll();
    // One line of its command language (what its standard input takes):
    // "move M V", "place M V", "nbytes N", "pad N", "split MS", "fail RULE",
    // "drop", "where". The answer, for the person typing.
    QString command(const QString& line);

    // --- what it saw ---

    int connectionCount() const;
    int connectionsTaken() const { return connectionsTaken_; }
    // Every command block received, decoded names with their units ("SPOR 2").
    const QStringList& requests() const { return requests_; }
    // Every block received, as bytes (control block included).
    const QList<QByteArray>& received() const { return received_; }

  signals:
    void requestReceived(const QString& request);

  private:
    struct Session {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
    };
    void onConnection();
    void onBytes(Session& session);
    void answer(Session& session, const QByteArray& block);
    void write(QTcpSocket* socket, const QByteArray& bytes);
    AxisTravel* axis(const QString& motor);
    const AxisTravel* axis(const QString& motor) const;
    double now() const { return clock_.now(); }

    Options options_;
    QTcpServer server_;
    QList<Session*> sessions_;
    SimulatorClock clock_;
    FailurePlan failures_;
    QList<AxisTravel> spectrometers_;
    QList<AxisTravel> stage_;
    std::optional<int32_t> announceNext_;
    int padNext_ = 0;
    int connectionsTaken_ = 0;
    QStringList requests_;
    QList<QByteArray> received_;
};
