// vellograph-tracor-sim: a TRACOR TN-5600 controller on a pseudo-terminal,
// for trying interface type 4 without the instrument. It prints the
// terminal's name (the program's [Serial] PortName) and runs until SIGINT or
// SIGTERM.

#include "simulator_program.h"
#include "tracor_sim.h"

namespace {

const char* const kAbout =
    "A TRACOR TN-5600 automation controller on a pseudo-terminal, for Vellograph's interface "
    "type 4. Prints the terminal to put in [Serial] PortName (--program-dir does that). Failure "
    "targets are command numbers: --fail status@24=130 answers the next move of WDS 1 with "
    "status 130.";

// "77.5,134.6,150" as numbers; an item that is not one refuses the option.
QList<double> Numbers(const SimulatorProgram& program, const QCommandLineOption& option) {
    QList<double> values;
    for (const QString& item : program.value(option).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        values << item.trimmed().toDouble(&ok);
        if (!ok)
            program.refuse("--" + option.names().first() + " takes numbers separated by commas");
    }
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorProgram program(argc, argv, "vellograph-tracor-sim", 4, kAbout);
    program.setMaxSpectrometers(8);
    const QCommandLineOption stage("stage", "Stage axes X, Y, Z (0 to 3, default 3).", "N");
    const QCommandLineOption crystals(
        "crystals", "Crystal code per spectrometer (default 4,2,1: TAP, LIF, PET).", "LIST");
    const QCommandLineOption positions(
        "positions", "Start position per spectrometer, its peak too (default 77.5,134.6,150).",
        "LIST");
    const QCommandLineOption remote("remote", "Start in remote mode (default: local).");
    program.addOptions({stage, crystals, positions, remote});

    TracorSimulator::Options options;
    options.noise = true;  // the program counts as a detector does; --no-noise gives the means
    options.seed = 0;      // a new seed each run
    program.process(options);
    if (program.isSet(stage)) options.stageAxes = int(program.number(stage, 0, 3));
    if (program.isSet(crystals)) {
        options.crystals.clear();
        for (double code : Numbers(program, crystals)) options.crystals << int(code);
    }
    if (program.isSet(positions)) options.positions = Numbers(program, positions);
    options.remote = program.isSet(remote);

    TracorSimulator simulator(options);
    return program.runOnTerminal(simulator.isValid(), simulator.devicePath(), simulator.failures());
}
