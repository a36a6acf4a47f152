// vellograph-jeol-socket-sim: the JEOL socket host on a loopback port, so
// that a lab can try interface type 2 without the instrument. It prints
// where it listens (host:port), takes commands typed on its standard input
// (move 1 150, where, ...) and runs until SIGINT or SIGTERM.

#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>

#include "jeol_socket_sim.h"
#include "simulator_program.h"

namespace {

const char* const kAbout =
    "JEOL socket host simulator: answers Vellograph's interface type 2 position reads (SPOR, "
    "GPOR) on a loopback port. Prints host:port. Axes are 1..n and X, Y, Z. Failure targets are "
    "command names (--fail garbage@GPOR: a control block announcing no bytes; drop@SPOR; "
    "status@SPOR=-3: the reply's Error Code). Typed on its standard input: move M V, place M V, "
    "where, nbytes N (the next reply's control block announces N), pad N (the next reply's data "
    "N bytes longer), split MS, fail RULE, drop.";

// "1=150" or "X=20.5": the axis and the value, or false.
bool AxisValue(const QString& text, QString& axis, double& value) {
    const qsizetype equals = text.indexOf('=');
    if (equals <= 0) return false;
    axis = text.left(equals);
    bool ok = false;
    value = text.mid(equals + 1).toDouble(&ok);
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    SimulatorProgram program(argc, argv, "vellograph-jeol-socket-sim", 2, kAbout);
    program.addTcpOptions(5902);
    const QCommandLineOption position(
        "position", "Where an axis stands at the start, M=V (1=150, X=20); repeatable.", "M=V");
    const QCommandLineOption move("move", "An axis sets off to M=V at the start; repeatable.",
                                  "M=V");
    const QCommandLineOption split("split-replies",
                                   "Every reply in two pieces this many milliseconds apart.", "MS");
    const QCommandLineOption verbose("verbose", "Print every request and every reply.");
    program.addOptions({position, move, split, verbose});

    JeolSocketSimulator::Options options;
    program.process(options);
    options.verbose = program.isSet(verbose);
    if (program.isSet(split)) options.splitMs = int(program.number(split, 0, 60000));

    JeolSocketSimulator simulator(options);
    // each "AXIS=VALUE" of an option handed to `apply`; one it refuses ends the program
    auto forEachAxisValue = [&](const auto& option, const QString& name, auto apply) {
        for (const QString& text : program.values(option)) {
            QString axis;
            double value = 0;
            if (!AxisValue(text, axis, value) || !apply(axis, value))
                program.refuse(name + " " + text +
                               ": an axis (1..n, X, Y, Z) = a place within its travel");
        }
    };
    forEachAxisValue(position, "--position",
                     [&](const QString& a, double v) { return simulator.place(a, v); });
    forEachAxisValue(move, "--move",
                     [&](const QString& a, double v) { return simulator.moveTo(a, v); });
    if (!simulator.listen(program.tcpPort(), program.tcpAddress()))
        return program.runOnTcp(false, 0, simulator.errorString(), simulator.failures());

    // commands typed on standard input, one a line; a terminal is only read
    // by a simulator in its foreground (started with &, reading it would stop us)
    ::signal(SIGTTIN, SIG_IGN);
    const bool background = ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp();
    QSocketNotifier typed(STDIN_FILENO, QSocketNotifier::Read);
    typed.setEnabled(!background);
    QByteArray pending;
    QObject::connect(&typed, &QSocketNotifier::activated, &simulator, [&] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            typed.setEnabled(false);  // standard input closed: the commands end there
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line.isEmpty()) continue;
            std::printf("%s\n", qPrintable(simulator.command(line)));
            std::fflush(stdout);
        }
        if (pending.size() > 4096) pending.clear();
    });
    return program.runOnTcp(true, simulator.port(), {}, simulator.failures());
}
