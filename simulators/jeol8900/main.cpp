// vellograph-jeol8900-sim: the JEOL 8900 host simulator on a loopback port,
// so that a lab can try interface type 7 without the instrument. It prints
// where it listens (host:port) and runs until SIGINT or SIGTERM.

#include <cstdio>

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
    const QCommandLineOption port("port", "TCP port to listen on (default 5513; 0 picks one).",
                                  "N");
    const QCommandLineOption address("address", "Address to listen on (default 127.0.0.1).",
                                     "ADDRESS");
    const QCommandLineOption password(
        "password", "The login password (default jeol; VELLOGRAPH_JEOL_SIM_PASSWORD also sets it).",
        "TEXT");
    const QCommandLineOption verbose("verbose", "Print every line received and every reply sent.");
    const QCommandLineOption noEcho(
        "no-echo", "Do not echo what is typed (a host whose terminal does not).");
    program.addOptions({port, address, password, verbose, noEcho});

    Jeol8900SimOptions options;
    program.process(options.host);
    if (program.isSet(password))
        options.password = program.value(password);
    else if (qEnvironmentVariableIsSet("VELLOGRAPH_JEOL_SIM_PASSWORD"))
        options.password = qEnvironmentVariable("VELLOGRAPH_JEOL_SIM_PASSWORD");
    options.verbose = program.isSet(verbose);
    options.echo = !program.isSet(noEcho);
    const int portNumber = program.isSet(port) ? int(program.number(port, 0, 65535)) : 5513;
    const QString host = program.isSet(address) ? program.value(address) : "127.0.0.1";

    Jeol8900Simulator simulator(options);
    if (!simulator.listen(static_cast<quint16>(portNumber), host)) {
        std::fprintf(stderr, "vellograph-jeol8900-sim: cannot listen on %s:%d: %s\n",
                     qPrintable(host), portNumber, qPrintable(simulator.errorString()));
        return 1;
    }
    return program.run(SimulatorEndpoint::Tcp(host, simulator.port(), options.password),
                       simulator.host().failures());
}
