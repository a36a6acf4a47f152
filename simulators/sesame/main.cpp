// vellograph-sesame-sim: a SESAME automation on a pseudo-terminal, for trying
// interface type 3 without the instrument. It prints the terminal's name
// (the program's [Serial] PortName) and runs until SIGINT or SIGTERM.

#include "sesame_simulator.h"
#include "simulator_program.h"

namespace {

const char* const kAbout =
    "A SESAME microprobe automation on a pseudo-terminal, for Vellograph's interface type 3. "
    "Prints the terminal to put in [Serial] PortName (--program-dir does that). Spectrometer n "
    "counts n times the rates. Failure targets are STATUS channels (--fail status@2=-7:always) "
    "or a command's first word (--fail silent@1INQ).";

}  // namespace

int main(int argc, char* argv[]) {
    const QCommandLineOption delay("reply-delay", "Each reply this many milliseconds late (0).",
                                   "MS");
    const QCommandLineOption remote("remote", "Start in remote mode (default: local).");
    SimulatorProgram program(argc, argv, "vellograph-sesame-sim", 3, kAbout);
    program.addOptions({delay, remote});

    SesameSimulator::Options options;
    options.noise = true;  // the program counts as a detector does; --no-noise gives the means
    options.seed = 0;      // a new seed each run
    program.process(options);
    if (program.isSet(delay)) options.replyDelayMs = int(program.number(delay, 0, 600000));
    options.remote = program.isSet(remote);

    SesameSimulator simulator(options);
    const int code =
        program.runOnTerminal(simulator.isValid(), simulator.devicePath(), simulator.failures());
    simulator.close();
    return code;
}
