#pragma once
// Making a program folder for one interface type on its simulator (or its
// simulated libraries): a copy of the demo folder with TARNIVEX.INI and the
// tables set up as that instrument has them, and a README.txt saying how to
// start the simulator and the program. The program vellograph-make-folder
// and every simulator's --program-dir use it.
//
// An interface is one entry of InterfaceFolders(). The [Libraries] keys a
// folder sets to "simulated" are the ones the program needs for the folder's
// configuration (VendorLibrariesNeeded, asked with the folder's TARNIVEX.INI
// read as the program reads it); an interface that only uses vendor libraries
// has no simulator program.

#include <QString>
#include <QStringList>
#include <functional>

// Where the program reaches a simulator: a terminal, or a host and port
// (with the login's password, when the folder is to hold it).
struct SimulatorEndpoint {
    QString device;
    QString host;
    int port = 0;
    QString password;

    static SimulatorEndpoint Device(const QString& device) { return {device, {}, 0, {}}; }
    static SimulatorEndpoint Tcp(const QString& host, int port, const QString& password = {}) {
        return {{}, host, port, password};
    }
    bool isEmpty() const { return device.isEmpty() && port == 0; }
    // "/dev/pts/7" or "127.0.0.1:5513".
    QString text() const;
};

struct InterfaceFolder {
    int type = 0;
    QString simulator;  // its simulator program; empty when there is none to start
    // The endpoint assumed when none is given (a simulator's default port).
    SimulatorEndpoint defaultEndpoint;
    // Sets up a fresh copy of the demo folder: TARNIVEX.INI's text and the
    // tables of `folder`.
    std::function<bool(const QString& folder, QString& ini, QString& error)> setUp;
    // Points TARNIVEX.INI's text at the simulator; also for a folder made earlier.
    std::function<void(QString& ini, const SimulatorEndpoint& endpoint)> pointAt;
    // A TCP simulator the program logs in to (rlogin), rather than only connects to.
    bool logsIn = false;
};

// Every interface type a folder can be made for, by type.
const QList<InterfaceFolder>& InterfaceFolders();
const InterfaceFolder* FindInterfaceFolder(int type);
// "0, 1, 2, 3, 4, 7": the types above, for messages.
QString InterfaceFolderTypes();

// The folders the demo folder is copied from, in order (later ones add
// files): $VELLOGRAPH_DEMO_DIR when set, else an installed
// ../share/vellograph/demo beside the program, else the source tree's demo/
// and the build's generated files.
QStringList DemoFolderSources();

// Makes `folder` a program folder for interface `type` on `endpoint`:
// - a folder that does not exist or is empty becomes a copy of the demo
//   folder, set up for the interface;
// - a copy of the demo folder (still the simulated instrument) is set up;
// - a folder already made for `type` is only pointed at `endpoint` (a
//   simulator started again has a new terminal); an empty endpoint leaves it.
// Each writes README.txt, whose text also goes to `readme`. False with
// `error` saying why (an interface that has no driver yet, a folder set up
// for another interface, a file that cannot be read or written).
bool MakeProgramFolder(int type, const QString& folder, const SimulatorEndpoint& endpoint,
                       QString& error, QString* readme = nullptr);
