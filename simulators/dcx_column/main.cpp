// vellograph-dcx-column-sim: a JEOL column controller on a pseudo-terminal,
// for trying the column link of interface type 1 without the microscope. It
// prints the terminal's name (the program's [Serial] PortName) and runs
// until SIGINT or SIGTERM.

#include "dcx_column_sim.h"
#include "simulator_program.h"

namespace {

const char* const kAbout =
    "A JEOL column controller on a pseudo-terminal, for the column link of Vellograph's "
    "interface type 1 (the DCX hardware set). Prints the terminal to put in [Serial] PortName. "
    "It answers ACCS with its accelerating-voltage status. Failure targets are command words: "
    "--fail status@ACCS=5 answers the next ACCS with status 5 (busy).";

}  // namespace

int main(int argc, char* argv[]) {
    const QCommandLineOption accs("accs", "The accelerating-voltage status ACCS answers (ON).",
                                  "TEXT");
    SimulatorProgram program(argc, argv, "vellograph-dcx-column-sim", 1, kAbout);
    program.addOptions({accs});
    program.processDeviceOptions(
        "put this terminal in [Serial] PortName of TARNIVEX.INI, with OperatingVoltagePresent=1 "
        "and OperatingVoltageType=1 in [Hardware]");

    DcxColumnSimulator::Options options;
    if (program.isSet(accs)) {
        options.acceleratingVoltageStatus = program.value(accs).trimmed();
        // a reply line holds 32 characters: the bang, the status digit and 30
        if (options.acceleratingVoltageStatus.size() > 30)
            program.refuse("--accs takes at most 30 characters");
    }

    DcxColumnSimulator simulator(options);
    const int code =
        program.runOnTerminal(simulator.isValid(), simulator.devicePath(), simulator.failures());
    simulator.close();
    return code;
}
