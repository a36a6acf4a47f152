/*
 * Parses the command line shared by all simulators, applies it to the instrument options and runs
 * the event loop until a signal arrives. Extra and TCP options must be added before process or
 * processDeviceOptions, which parse the line and read the --fail rules. run (or runOnTerminal,
 * runOnTcp) then passes the rules to the simulator's plan and makes the program folder when asked.
 * It prints the endpoint and how to start the program, then executes the application loop. SIGINT
 * and SIGTERM reach the loop through a socket pair: the handler writes one byte, and a notifier on
 * the other end quits the application.
 */
#include "simulator_program.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Global because a signal handler cannot reach an object: [1] is written by NoteSignal, [0] is
// watched by the notifier in run().
int SignalPipe[2] = {-1, -1};

// Only writes a byte: the event loop does the rest.
void NoteSignal(int) {
    const char byte = 1;
    // write is async-signal-safe, unlike quitting the loop from inside the handler; a failed write
    // only loses the wake-up from this one signal.
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &byte, 1);
}

// The shortest text of a default for --help, e.g. 40 or 0.6.
QString Default(double value) { return QString::number(value); }

}  // namespace

SimulatorProgram::SimulatorProgram(int& argc, char** argv, QString name, int interfaceType,
                                   QString description)
    : app_(argc, argv),
      name_(std::move(name)),
      interfaceType_(interfaceType),
      programDir_("program-dir",
                  "Makes DIR a program folder for this simulator (a copy of the demo folder "
                  "when DIR is new or empty, as vellograph-make-folder --interface " +
                      QString::number(interfaceType) + " does) and points it here.",
                  "DIR"),
      fail_("fail", "Misbehaves as asked: " + FailureGrammarHelp(), "WHAT[:WHEN]"),
      seed_("seed", "Seed of the count noise.", "N"),
      noNoise_("no-noise", "Counts are their means, without Poisson noise."),
      spectrometers_("spectrometers", "Tunable spectrometers.", "N"),
      spectrometerSpeed_("spectrometer-speed", "Spectrometer speed, position units a second.", "V"),
      stageSpeed_("stage-speed", "Stage speed, mm a second.", "V"),
      crystalSeconds_("crystal-seconds", "Time a crystal change takes.", "S"),
      peakRate_("peak-rate",
                "Counts a second at the top of each spectrometer's peak, its start position.",
                "CPS"),
      backgroundRate_("background-rate", "Counts a second off the peak.", "CPS") {
    QCoreApplication::setApplicationName(name_);
    parser_.setApplicationDescription(description);
}
// Exits at once, so callers such as number() never go on with a bad value.
void SimulatorProgram::refuse(const QString& text) const {
    std::fprintf(stderr, "%s: %s\n", qPrintable(name_), qPrintable(text));
    std::exit(2);
}

// The negated range test also refuses NaN; e.g. --port 70000 against 0 to 65535 exits with "takes
// a number from 0 to 65535".
double SimulatorProgram::number(const QCommandLineOption& option, double low, double high) const {
    bool ok = false;
    const double value = parser_.value(option).toDouble(&ok);
    if (!ok || !(value >= low && value <= high))
        refuse("--" + option.names().first() + " takes a number from " + QString::number(low) +
               " to " + QString::number(high) + ", not \"" + parser_.value(option) + "\"");
    return value;
}

void SimulatorProgram::addTcpOptions(quint16 defaultPort) {
    defaultPort_ = defaultPort;
    // Replaces the placeholder options declared with the member; they only reach the parser
    // through own_, so this must come before process().
    port_ = QCommandLineOption("port",
                               "TCP port to listen on (default " + QString::number(defaultPort) +
                                   "; 0 picks one).",
                               "N");
    address_ = QCommandLineOption("address", "Address to listen on (default 127.0.0.1).",
                                  "ADDRESS");
    own_ << port_ << address_;
}

quint16 SimulatorProgram::tcpPort() const {
    // Parsed only when set, so an unset --port gives the default without a check.
    return isSet(port_) ? static_cast<quint16>(number(port_, 0, 65535)) : defaultPort_;
}

QString SimulatorProgram::tcpAddress() const {
    return isSet(address_) ? value(address_) : QStringLiteral("127.0.0.1");
}

int SimulatorProgram::runOnTcp(bool listening, quint16 port, const QString& error,
                               FailurePlan& plan, const QString& password) {
    if (!listening) {
        // Names the address and port asked for, not `port`, since listening failed.
        std::fprintf(stderr, "%s: cannot listen on %s:%d: %s\n", qPrintable(name_),
                     qPrintable(tcpAddress()), int(tcpPort()), qPrintable(error));
        return 1;
    }
    return run(SimulatorEndpoint::Tcp(tcpAddress(), port, password), plan);
}

void SimulatorProgram::process(SimulatedInstrumentOptions& options) {
    // --help shows this simulator's own defaults
    const auto withDefault = [](QCommandLineOption& option, const QString& value) {
        option.setDescription(option.description() + " Default " + value + ".");
    };
    // seed 0: a new one each run
    withDefault(seed_,
                options.seed == 0 ? QString("a new one each run") : QString::number(options.seed));
    withDefault(spectrometers_, QString::number(options.spectrometers));
    withDefault(spectrometerSpeed_, Default(options.spectrometerSpeed));
    withDefault(stageSpeed_, Default(options.stageSpeed));
    withDefault(crystalSeconds_, Default(options.crystalSeconds));
    withDefault(peakRate_, Default(options.peakRate));
    withDefault(backgroundRate_, Default(options.backgroundRate));
    parser_.addHelpOption();
    parser_.addOptions({programDir_, fail_, seed_, noNoise_, spectrometers_, spectrometerSpeed_,
                        stageSpeed_, crystalSeconds_, peakRate_, backgroundRate_});
    parser_.addOptions(own_);
    parser_.process(app_);

    // An explicit --seed is used as given; only an unset --seed with a default of 0 takes the
    // process ID, so such runs differ.
    if (isSet(seed_))
        options.seed = static_cast<unsigned>(number(seed_, 0, 4294967295.0));
    else if (options.seed == 0)
        options.seed = static_cast<unsigned>(QCoreApplication::applicationPid());
    if (isSet(noNoise_)) options.noise = false;
    if (isSet(spectrometers_)) {
        const double n = number(spectrometers_, 1, maxSpectrometers_);
        // number() accepts 2.5; this refuses it, since int(2.5) is 2.
        if (n != int(n)) refuse("--spectrometers takes a whole number");
        options.spectrometers = int(n);
    }
    // Speeds must be positive, while the crystal time and both rates may be 0.
    if (isSet(spectrometerSpeed_))
        options.spectrometerSpeed = number(spectrometerSpeed_, 0.001, 1e9);
    if (isSet(stageSpeed_)) options.stageSpeed = number(stageSpeed_, 0.001, 1e9);
    if (isSet(crystalSeconds_)) options.crystalSeconds = number(crystalSeconds_, 0, 3600);
    if (isSet(peakRate_)) options.peakRate = number(peakRate_, 0, 1e9);
    if (isSet(backgroundRate_)) options.backgroundRate = number(backgroundRate_, 0, 1e9);
    // Runs after parsing, so a bad --fail exits with 2 before anything listens.
    readFailures();
}

// Only --help, --fail and own_ are added, so instrument options such as --seed are unknown to the
// parser and refused.
void SimulatorProgram::processDeviceOptions(const QString& configurationHint) {
    deviceHint_ = configurationHint;
    parser_.addHelpOption();
    parser_.addOptions({fail_});
    parser_.addOptions(own_);
    parser_.process(app_);
    readFailures();
}

void SimulatorProgram::readFailures() {
    // Each --fail adds one rule, in command-line order.
    for (const QString& text : parser_.values(fail_)) {
        QString error;
        const std::optional<FailureRule> rule = ParseFailureRule(text, error);
        if (!rule) refuse("--fail " + error);
        failures_ << *rule;
    }
}

int SimulatorProgram::runOnTerminal(bool opened, const QString& device, FailurePlan& plan) {
    if (!opened) {
        std::fprintf(stderr, "%s: no pseudo-terminal could be opened\n", qPrintable(name_));
        return 1;
    }
    return run(SimulatorEndpoint::Device(device), plan);
}

int SimulatorProgram::run(const SimulatorEndpoint& endpoint, FailurePlan& plan) {
    // Rules are added to the plan on each call to run; failures_ itself is never cleared.
    for (const FailureRule& rule : failures_) plan.add(rule);
    // a signal that comes as soon as the endpoint is out ends the run too
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0) return 1;
    QSocketNotifier stop(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app_, &QCoreApplication::quit);
    // sa_flags stays 0 (no SA_RESTART), so system calls interrupted by these signals fail with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // An empty hint means process() ran, so this is an instrument that a program folder can point
    // at.
    const bool instrument = deviceHint_.isEmpty();
    if (instrument && isSet(programDir_)) {
        QString error;
        if (!MakeProgramFolder(interfaceType_, value(programDir_), endpoint, error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name_), qPrintable(error));
            return 1;
        }
    }
    std::printf("%s\n", qPrintable(endpoint.text()));
    if (!instrument)
        std::printf("%s: %s\n", qPrintable(name_), qPrintable(deviceHint_));
    else if (isSet(programDir_))
        std::printf(
            "%s: %s is set up for it; start the program with: vellograph --program-dir %s\n",
            qPrintable(name_), qPrintable(value(programDir_)), qPrintable(value(programDir_)));
    else
        std::printf(
            "%s: make a program folder for it with: vellograph-make-folder --interface %d "
            "DIR, or start this simulator with --program-dir DIR\n",
            qPrintable(name_), interfaceType_);
    // Standard output to a pipe is fully buffered, so without this a script would not see the
    // endpoint line until the loop ended.
    std::fflush(stdout);

    // Returns when the stop notifier quits the application.
    const int code = app_.exec();
    std::printf("%s: stopped\n", qPrintable(name_));
    return code;
}
