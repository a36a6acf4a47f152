// vellograph-tracor-sim: a TRACOR TN-5600 controller on a pseudo-terminal.
// It prints the terminal's name (put it in [Serial] PortName of
// TARNIVEX.INI, with InterfaceType=4) and runs until SIGINT or SIGTERM.

#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "demo_folder.h"
#include "tracor_sim.h"

namespace {

int signalPipe[2] = {-1, -1};

void NoteSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

QList<int> IntList(const QString& text) {
    QList<int> values;
    for (const QString& item : text.split(',', Qt::SkipEmptyParts)) values << item.trimmed().toInt();
    return values;
}

QList<double> RealList(const QString& text) {
    QList<double> values;
    for (const QString& item : text.split(',', Qt::SkipEmptyParts))
        values << item.trimmed().toDouble();
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vellograph-tracor-sim");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A TRACOR TN-5600 automation controller on a pseudo-terminal, for Vellograph's "
        "interface type 4. Prints the terminal to put in [Serial] PortName.");
    parser.addHelpOption();
    const QCommandLineOption spectrometers("spectrometers", "Tunable spectrometers (default 3).", "N", "3");
    const QCommandLineOption stage("stage", "Stage axes X, Y, Z (0 to 3, default 3).", "N", "3");
    const QCommandLineOption crystals("crystals", "Crystal code per spectrometer (default 4,2,1: TAP, LIF, PET).", "LIST", "4,2,1");
    const QCommandLineOption positions("positions", "Start position per spectrometer.", "LIST", "77.5,134.6,150");
    const QCommandLineOption speed("speed", "Travel in position units per second (default 100).", "UNITS", "100");
    const QCommandLineOption remote("remote", "Start in remote mode (default: local).");
    const QCommandLineOption noise("noise", "Counts with Poisson noise (default: their mean).");
    const QCommandLineOption programDir(
        "program-dir",
        "Make DIR, a copy of Vellograph's demo program folder, a folder for this controller "
        "(interface type 4 on this terminal, three spectrometers, stage X, Y, Z).",
        "DIR");
    const QCommandLineOption fail("fail", "Answer the next command C with status S (repeatable).", "C:S");
    parser.addOptions({spectrometers, stage, crystals, positions, speed, remote, noise, programDir, fail});
    parser.process(app);

    TracorSimulator::Options options;
    options.spectrometers = std::clamp(parser.value(spectrometers).toInt(), 0, 8);
    options.stageAxes = std::clamp(parser.value(stage).toInt(), 0, 3);
    options.crystals = IntList(parser.value(crystals));
    options.positions = RealList(parser.value(positions));
    options.speed = std::max(0.001, parser.value(speed).toDouble());
    options.remote = parser.isSet(remote);
    options.noise = parser.isSet(noise);
    options.seed = unsigned(QCoreApplication::applicationPid());

    TracorSimulator simulator(options);
    if (!simulator.isValid()) {
        std::fprintf(stderr, "vellograph-tracor-sim: cannot open a pseudo-terminal\n");
        return 1;
    }
    for (const QString& item : parser.values(fail)) {
        const QStringList parts = item.split(':');
        if (parts.size() == 2) simulator.failNext(parts[0].toInt(), parts[1].toInt());
    }

    if (parser.isSet(programDir)) {
        QString error;
        if (!MakeTracorProgramFolder(parser.value(programDir), simulator.devicePath(), error)) {
            std::fprintf(stderr, "vellograph-tracor-sim: %s\n", qPrintable(error));
            return 1;
        }
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return 1;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, NoteSignal);
    std::signal(SIGTERM, NoteSignal);

    std::printf("%s\n", qPrintable(simulator.devicePath()));
    std::fflush(stdout);
    return app.exec();
}
