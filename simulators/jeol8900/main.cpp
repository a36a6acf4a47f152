// vellograph-jeol8900-sim: the JEOL 8900 host simulator on a loopback port,
// so that a lab can try interface type 7 without the instrument. It prints
// where it listens (host:port) and runs until SIGINT or SIGTERM.

#include "jeol8900_sim.h"
#include "simulator_program.h"

namespace {

const char* const kAbout =
    "JEOL 8900 host simulator: an rlogin server for Vellograph's interface type 7. Prints "
    "host:port. Failure targets are keywords (--fail status@spc_posit=-2); typed at its prompt, "
    "sim_fail WHAT[:WHEN] asks for one while it runs.";

}  // namespace

int main(int argc, char* argv[]) {
    SimulatorProgram program(argc, argv, "vellograph-jeol8900-sim", 7, kAbout);
    program.addTcpOptions(5513);
    const QCommandLineOption password(
        "password", "The login password (default jeol; VELLOGRAPH_JEOL_SIM_PASSWORD also sets it).",
        "TEXT");
    const QCommandLineOption verbose("verbose", "Print every line received and every reply sent.");
    const QCommandLineOption noEcho(
        "no-echo", "Do not echo what is typed (a host whose terminal does not).");
    program.addOptions({password, verbose, noEcho});

    Jeol8900SimOptions options;
    program.process(options.host);
    if (program.isSet(password))
        options.password = program.value(password);
    else if (qEnvironmentVariableIsSet("VELLOGRAPH_JEOL_SIM_PASSWORD"))
        options.password = qEnvironmentVariable("VELLOGRAPH_JEOL_SIM_PASSWORD");
    options.verbose = program.isSet(verbose);
    options.echo = !program.isSet(noEcho);

    Jeol8900Simulator simulator(options);
    const bool listening = simulator.listen(program.tcpPort(), program.tcpAddress());
    return program.runOnTcp(listening, simulator.port(), simulator.errorString(),
                            simulator.host().failures(), options.password);
}
