// vellograph-jeol8900-sim: the JEOL 8900 host simulator on a loopback port,
// so that a lab can try interface type 7 without the instrument.
//
//   vellograph-jeol8900-sim [--port N] [--password TEXT] [options]
//
// It prints where it listens and runs until SIGINT or SIGTERM.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "jeol8900_sim.h"

namespace {

std::atomic<int> StopSignal{0};

void NoteSignal(int signal) { StopSignal = signal; }

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vellograph-jeol8900-sim");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "JEOL 8900 host simulator: an rlogin server for Vellograph's interface type 7.");
    parser.addHelpOption();
    const QCommandLineOption port("port", "TCP port to listen on (default 5513; 0 picks one).", "N",
                                  "5513");
    const QCommandLineOption address("address", "Address to listen on (default 127.0.0.1).",
                                     "ADDRESS", "127.0.0.1");
    const QCommandLineOption password(
        "password", "The login password (default jeol; VELLOGRAPH_JEOL_SIM_PASSWORD also sets it).",
        "TEXT");
    const QCommandLineOption spectrometers("spectrometers",
                                           "Tunable spectrometers (1-5, default 5).", "N", "5");
    const QCommandLineOption seed("seed", "Seed of the count noise (default 8900).", "N", "8900");
    const QCommandLineOption crystalSeconds("crystal-seconds",
                                            "Time a crystal change takes (default 3).", "S", "3");
    const QCommandLineOption spectrometerSpeed(
        "spectrometer-speed", "Spectrometer speed, position units a second (default 40).", "V",
        "40");
    const QCommandLineOption stageSpeed("stage-speed", "Stage speed, mm a second (default 10).",
                                        "V", "10");
    const QCommandLineOption verbose("verbose", "Print every line received and every reply sent.");
    parser.addOptions({port, address, password, spectrometers, seed, crystalSeconds,
                       spectrometerSpeed, stageSpeed, verbose});
    parser.process(app);

    Jeol8900SimOptions options;
    if (parser.isSet(password))
        options.password = parser.value(password);
    else if (qEnvironmentVariableIsSet("VELLOGRAPH_JEOL_SIM_PASSWORD"))
        options.password = qEnvironmentVariable("VELLOGRAPH_JEOL_SIM_PASSWORD");
    bool ok = true;
    options.host.spectrometers = parser.value(spectrometers).toInt(&ok);
    if (!ok || options.host.spectrometers < 1 || options.host.spectrometers > 5) {
        std::fprintf(stderr, "vellograph-jeol8900-sim: --spectrometers takes 1 to 5\n");
        return 2;
    }
    options.host.seed = parser.value(seed).toUInt();
    options.host.crystalSeconds = parser.value(crystalSeconds).toDouble();
    options.host.spectrometerSpeed = parser.value(spectrometerSpeed).toDouble();
    options.host.stageSpeed = parser.value(stageSpeed).toDouble();
    options.verbose = parser.isSet(verbose);
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535) {
        std::fprintf(stderr, "vellograph-jeol8900-sim: --port takes 0 to 65535\n");
        return 2;
    }

    Jeol8900Simulator simulator(options);
    if (!simulator.listen(static_cast<quint16>(portNumber), parser.value(address))) {
        std::fprintf(stderr, "vellograph-jeol8900-sim: cannot listen on %s:%u: %s\n",
                     qPrintable(parser.value(address)), portNumber,
                     qPrintable(simulator.errorString()));
        return 1;
    }
    std::printf("vellograph-jeol8900-sim: listening on %s:%u, %d spectrometers\n",
                qPrintable(parser.value(address)), unsigned(simulator.port()),
                options.host.spectrometers);
    std::printf(
        "Point Vellograph at it: InterfaceType=7, Rlogin_IPAddress=%s:%u, "
        "Rlogin_Login=<any user>, the password given here\n",
        qPrintable(parser.value(address)), unsigned(simulator.port()));
    std::fflush(stdout);

    std::signal(SIGINT, NoteSignal);
    std::signal(SIGTERM, NoteSignal);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (StopSignal != 0) app.quit();
    });
    watch.start(100);
    app.exec();
    std::printf("vellograph-jeol8900-sim: stopped\n");
    return 0;
}
