// vellograph-sesame-sim: a SESAME automation on a pseudo-terminal, for trying
// interface type 3 without the instrument. It prints the terminal's name
// (put it in TARNIVEX.INI as [Serial] PortName) and runs until SIGINT or
// SIGTERM.

#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "sesame_folder.h"
#include "sesame_simulator.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vellograph-sesame-sim");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A SESAME microprobe automation on a pseudo-terminal. Prints the terminal's name: put it "
        "in TARNIVEX.INI as [Serial] PortName, with [Hardware] InterfaceType=3.");
    parser.addHelpOption();
    const QCommandLineOption speed("speed", "Spectrometer speed, position units a second (100).",
                                   "units");
    const QCommandLineOption stageSpeed("stage-speed", "Stage speed, units a second (20).",
                                        "units");
    const QCommandLineOption rate("rate",
                                  "Counts a second on spectrometer 1; n counts n times as "
                                  "many (1000).",
                                  "cps");
    const QCommandLineOption crystal("crystal-seconds", "Time a crystal change takes (1).",
                                     "seconds");
    const QCommandLineOption noNoise("no-noise", "Counts without Poisson noise.");
    const QCommandLineOption delay("reply-delay", "Each reply this many milliseconds late (0).",
                                   "ms");
    const QCommandLineOption error(
        "status-error", "STATUS CHANNEL answers CODE (below 0); may be repeated.", "CHANNEL=CODE");
    const QCommandLineOption folder(
        "program-dir",
        "Turns DIR, a copy of the demo folder, into a folder for this automation on its terminal: "
        "InterfaceType=3, PortName, no fixed spectrometers, no W axis, motors labelled 1..5, X, "
        "Y, Z.",
        "DIR");
    parser.addOptions({speed, stageSpeed, rate, crystal, noNoise, delay, error, folder});
    parser.process(app);

    SesameSimulator::Options options;
    auto number = [&](const QCommandLineOption& option, double& value) {
        if (!parser.isSet(option)) return;
        bool ok = false;
        const double v = parser.value(option).toDouble(&ok);
        if (!ok || v < 0) {
            std::fprintf(stderr, "vellograph-sesame-sim: --%s needs a number of at least 0\n",
                         qPrintable(option.names().first()));
            std::exit(2);
        }
        value = v;
    };
    double replyDelay = 0;
    number(speed, options.spectrometerSpeed);
    number(stageSpeed, options.stageSpeed);
    number(rate, options.countRate);
    number(crystal, options.crystalSeconds);
    number(delay, replyDelay);
    options.replyDelayMs = static_cast<int>(replyDelay);
    options.noise = !parser.isSet(noNoise);

    SesameSimulator simulator(options);
    if (!simulator.isValid()) {
        std::fprintf(stderr, "vellograph-sesame-sim: no pseudo-terminal could be opened\n");
        return 1;
    }
    for (const QString& value : parser.values(error)) {
        const QStringList parts = value.split('=');
        bool okChannel = false, okCode = false;
        const int channel = parts.value(0).toInt(&okChannel);
        const int code = parts.value(1).toInt(&okCode);
        if (parts.size() != 2 || !okChannel || !okCode || code >= 0) {
            std::fprintf(stderr,
                         "vellograph-sesame-sim: --status-error needs CHANNEL=CODE with "
                         "CODE below 0, not \"%s\"\n",
                         qPrintable(value));
            return 2;
        }
        simulator.setStatusError(channel, code);
    }

    if (parser.isSet(folder)) {
        QString problem;
        if (!MakeSesameProgramFolder(parser.value(folder), simulator.devicePath(), problem)) {
            std::fprintf(stderr, "vellograph-sesame-sim: %s\n", qPrintable(problem));
            return 1;
        }
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return 1;
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("%s\n", qPrintable(simulator.devicePath()));
    std::fflush(stdout);
    std::fprintf(stderr, "SESAME automation on %s; Ctrl-C ends it\n",
                 qPrintable(simulator.devicePath()));
    const int code = app.exec();
    simulator.close();
    return code;
}
