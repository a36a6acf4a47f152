// vellograph-make-folder: a program folder for one interface type on its
// simulator (or its simulated libraries), made from the demo folder.
//
//   vellograph-make-folder --interface N DIR [--device PATH] [--port N] [--password TEXT]
//
// It says in DIR/README.txt, and on standard output, how to start the
// simulator and the program.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "folder_maker.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vellograph-make-folder");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Makes DIR a Vellograph program folder for interface type N on its simulator: a copy of "
        "the demo folder, set up as that instrument is, with a README.txt saying how to start "
        "the simulator and the program. Types: " +
        InterfaceFolderTypes() +
        ". A folder made earlier for the same type is only pointed at the simulator again.");
    parser.addHelpOption();
    const QCommandLineOption interface("interface", "The interface type.", "N");
    const QCommandLineOption device(
        "device", "Serial interfaces: the simulator's terminal (its --program-dir sets it too).",
        "PATH");
    const QCommandLineOption port("port", "TCP interfaces: the simulator's port on 127.0.0.1.",
                                  "N");
    const QCommandLineOption password(
        "password", "The rlogin password to keep in TARNIVEX.INI (else the program asks).", "TEXT");
    parser.addOptions({interface, device, port, password});
    parser.addPositionalArgument("DIR", "The program folder to make.");
    parser.process(app);

    // Every refusal of the command line prints one line on standard error and gives exit code 2; a
    // failure while making the folder gives 1.
    const auto refuse = [](const QString& text) {
        std::fprintf(stderr, "vellograph-make-folder: %s\n", qPrintable(text));
        return 2;
    };
    if (!parser.isSet(interface)) return refuse("--interface N is needed");
    if (parser.positionalArguments().size() != 1) return refuse("one DIR is needed");
    bool ok = false;
    const int type = parser.value(interface).toInt(&ok);
    if (!ok) return refuse("--interface takes a number, not \"" + parser.value(interface) + "\"");
    // Stays default-constructed when neither --device nor --port is given, or when --password is
    // given without --port for a type with no default TCP port.
    SimulatorEndpoint endpoint;
    // --device alone gives a device endpoint; a --port given as well replaces it, since the TCP
    // branch runs after.
    if (parser.isSet(device)) endpoint = SimulatorEndpoint::Device(parser.value(device));
    if (parser.isSet(port)) {
        const int number = parser.value(port).toInt(&ok);
        // toInt fails on text such as "abc", leaving ok false; 0 and 70000 parse but fall outside
        // the range.
        if (!ok || number < 1 || number > 65535)
            return refuse("--port takes 1 to 65535, not \"" + parser.value(port) + "\"");
        endpoint = SimulatorEndpoint::Tcp("127.0.0.1", number, parser.value(password));
    } else if (parser.isSet(password)) {
        const InterfaceFolder* entry = FindInterfaceFolder(type);
        if (entry && entry->defaultEndpoint.port != 0)
            endpoint = SimulatorEndpoint::Tcp(entry->defaultEndpoint.host,
                                              entry->defaultEndpoint.port, parser.value(password));
    }

    QString error, readme;
    const QString folder = parser.positionalArguments().first();
    // MakeProgramFolder fills error on failure and readme on success; the readme is printed after
    // the ready line.
    if (!MakeProgramFolder(type, folder, endpoint, error, &readme)) {
        std::fprintf(stderr, "vellograph-make-folder: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("vellograph-make-folder: %s is ready (see its README.txt)\n\n%s",
                qPrintable(folder), qPrintable(readme));
    return 0;
}
