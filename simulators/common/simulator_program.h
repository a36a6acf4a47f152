#pragma once
// The command line every simulator program shares, and its run: the
// options of SimulatedInstrumentOptions, --fail, --program-dir, one handling
// of SIGINT and SIGTERM. A simulator's main() adds its own options, builds
// the simulator and hands over where the program reaches it:
//
//   SimulatorProgram program(argc, argv, "vellograph-tracor-sim", 4, kAbout);
//   program.addOptions({remote});
//   program.process(options);          // exits 2 on a wrong option
//   TracorSimulator simulator(options);
//   return program.runOnTerminal(simulator.isValid(), simulator.devicePath(),
//                                simulator.failures());

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include "failure_plan.h"
#include "folder_maker.h"
#include "simulated_instrument.h"

class SimulatorProgram {
  public:
    // Makes the program's QCoreApplication.
    SimulatorProgram(int& argc, char** argv, QString name, int interfaceType, QString description);

    void addOptions(const QList<QCommandLineOption>& options) { own_ << options; }
    // The most spectrometers the instrument takes (--spectrometers).
    void setMaxSpectrometers(int n) { maxSpectrometers_ = n; }
    // Reads the command line into `options` (its values are the defaults
    // shown by --help; a seed of 0 means a new one each run). A wrong option ends the program with code 2 and a
    // line saying what is wrong.
    void process(SimulatedInstrumentOptions& options);
    // The same for a device that is no instrument of its own (a column
    // controller beside an interface): --help, --fail and its own options
    // only. Its run says where the program's configuration names it.
    void processDeviceOptions(const QString& configurationHint);
    bool isSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    QString value(const QCommandLineOption& option) const { return parser_.value(option); }
    // Every value of a repeatable option, in order.
    QStringList values(const QCommandLineOption& option) const { return parser_.values(option); }
    // The option's number, within [low, high]; else exit code 2.
    double number(const QCommandLineOption& option, double low, double high) const;

    // A simulator on a TCP port: --port (default `defaultPort`; 0 picks one)
    // and --address (default 127.0.0.1). Before process().
    void addTcpOptions(quint16 defaultPort);
    // Their values, after process().
    quint16 tcpPort() const;
    QString tcpAddress() const;
    // Ends the program with code 2 and `text`.
    [[noreturn]] void refuse(const QString& text) const;

    // Puts the --fail rules into the simulator's plan, sets up --program-dir
    // for the simulator at `endpoint`, says where it listens and how to
    // start the program, and runs until SIGINT or SIGTERM. The first line on
    // standard output is the endpoint alone (the terminal, or host:port),
    // for scripts.
    int run(const SimulatorEndpoint& endpoint, FailurePlan& plan);
    // The same for a simulator on a pseudo-terminal: exit code 1 when it
    // could not open one.
    int runOnTerminal(bool opened, const QString& device, FailurePlan& plan);
    // The same for a simulator on the TCP port it was given (addTcpOptions),
    // listening on `port` (the one picked for 0); exit code 1, naming
    // `error`, when it could not listen.
    int runOnTcp(bool listening, quint16 port, const QString& error, FailurePlan& plan,
                 const QString& password = {});

  private:
    void readFailures();

    QCoreApplication app_;
    QString name_;
    int interfaceType_;
    QCommandLineParser parser_;
    QCommandLineOption programDir_, fail_, seed_, noNoise_, spectrometers_, spectrometerSpeed_,
        stageSpeed_, crystalSeconds_, peakRate_, backgroundRate_;
    QList<QCommandLineOption> own_;
    QCommandLineOption port_{"port", "N"}, address_{"address", "ADDRESS"};
    quint16 defaultPort_ = 0;
    int maxSpectrometers_ = 5;
    QList<FailureRule> failures_;
    // set by processDeviceOptions: no instrument, no program folder
    QString deviceHint_;
};
