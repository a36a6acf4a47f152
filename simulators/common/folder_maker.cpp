/*
 * Makes a program folder for one interface type. It copies the demo folder, edits the TARNIVEX.INI
 * text and the scaler, detector and motor tables as that instrument has them, points the
 * configuration at the simulator's endpoint, and writes README.txt. MakeInterfaceFolders builds
 * one table entry per type, each holding a setUp step and a pointAt step. setUp runs only on a
 * folder still configured as type 0; pointAt runs every time. LibrariesNeededBy then runs the
 * program's own INI reader on the edited text in a scratch folder to learn which [Libraries] keys
 * to set to simulated. It saves and restores the process-wide Settings, Shell, Log, log-font hook
 * and dialog mode around that read. Each step that fails returns false with error set.
 */
#include "folder_maker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <utility>

#include "config/init_ini.h"
#include "config/settings.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "program_folder.h"
#include "realtime/interface_types.h"
#include "shell/dialogs.h"
#include "shell/log.h"
#include "shell/shell_state.h"

namespace {

// The demo folder's columns: scalers Fixed 1, Fixed 2, WDS 1..5; motors
// WDS 1..5, X, Y, Z, W.
constexpr int kScalerColumns = 7;
// Motor column indices: 0..4 are WDS 1..5, 5..7 are X, Y, Z, and 8 is W.
constexpr int kMotorColumns = 9;
// The same numbers mean different things in the two tables: in the scaler tables 2..6 are WDS
// 1..5, leaving out the two fixed ones. In the motor table 0..7 are WDS 1..5 and X, Y, Z, leaving
// out W.
const QList<int> kFiveSpectrometers{2, 3, 4, 5, 6};
const QList<int> kFiveSpectrometersAndXyz{0, 1, 2, 3, 4, 5, 6, 7};

// Edits only the INI text in memory; nothing reaches disk until MakeProgramFolder writes the text.
void SetHardware(QString& ini, int type, int fixed, int tunable, int stage) {
    SetConfigurationKey(ini, "Hardware", "InterfaceType", QString::number(type));
    SetConfigurationKey(ini, "Hardware", "NumberOfFixedSpecs", QString::number(fixed));
    SetConfigurationKey(ini, "Hardware", "NumberOfTunableSpecs", QString::number(tunable));
    SetConfigurationKey(ini, "Hardware", "NumberOfStageMotors", QString::number(stage));
}

// Only the scaler and motor columns the instrument has stay in the tables.
bool KeepColumns(const QString& folder, const QList<int>& scalers, const QList<int>& motors,
                 QString& error, const QStringList& motorLabels = {}) {
    // && stops at the first table that fails, leaving its message in error. The scaler and
    // detector tables share the seven-column layout, and motorLabels goes only to the motor table.
    return KeepTableColumns(ProgramFolderFile(folder, "SCALERS.DAT"), kScalerColumns, scalers,
                            error) &&
           KeepTableColumns(ProgramFolderFile(folder, "DETECTORS.DAT"), kScalerColumns, scalers,
                            error) &&
           KeepTableColumns(ProgramFolderFile(folder, "MOTORS.DAT"), kMotorColumns, motors, error,
                            motorLabels);
}

// An endpoint without a device, whether TCP or empty, leaves PortName as it was.
void PointSerialAt(QString& ini, const SimulatorEndpoint& endpoint) {
    if (!endpoint.device.isEmpty()) SetConfigurationKey(ini, "Serial", "PortName", endpoint.device);
}

QList<InterfaceFolder> MakeInterfaceFolders() {
    // Each entry gives the type, its simulator program, the default endpoint, setUp and pointAt;
    // only the JEOL 8900 entry adds logsIn.
    QList<InterfaceFolder> folders;
    // the simulated instrument: the demo folder as it is
    folders.append({0,
                    {},
                    {},
                    [](const QString&, QString&, QString&) { return true; },
                    [](QString&, const SimulatorEndpoint&) {}});
    // the DCX motion controllers on the simulated libraries: the demo's two
    // fixed and five tunable spectrometers and its four stage axes, nine
    // motors on two boards; MOTORS.DAT already carries the DCX filter and
    // motion parameters and module types of every motor
    folders.append({1,
                    {},
                    {},
                    [](const QString&, QString& ini, QString&) {
                        // Two fixed, five tunable and four stage motors are every column of the
                        // demo tables, so no columns are cut.
                        SetHardware(ini, 1, 2, 5, 4);
                        return true;
                    },
                    [](QString&, const SimulatorEndpoint&) {}});
    // a SESAME automation: five spectrometers addressed as 1..5, stage X, Y, Z
    folders.append({3,
                    "vellograph-sesame-sim",
                    {},
                    [](const QString& folder, QString& ini, QString& error) {
                        SetHardware(ini, 3, 0, 5, 3);
                        // Eight labels, one for each of the eight motor columns kept.
                        return KeepColumns(folder, kFiveSpectrometers, kFiveSpectrometersAndXyz,
                                           error, {"1", "2", "3", "4", "5", "X", "Y", "Z"});
                    },
                    PointSerialAt});
    // a TRACOR TN-5600: the demo's first three spectrometers (TAP/LDE1,
    // LIF/PET, PET/LIF, which its crystal codes cover), stage X, Y, Z, no
    // handshaking
    folders.append({4,
                    "vellograph-tracor-sim",
                    {},
                    [](const QString& folder, QString& ini, QString& error) {
                        SetHardware(ini, 4, 0, 3, 3);
                        SetConfigurationKey(ini, "Serial", "HandShaking", "0");
                        // Scaler columns 2..4 are WDS 1..3; motor columns 0, 1, 2, 5, 6, 7 are WDS
                        // 1..3 and X, Y, Z.
                        return KeepColumns(folder, {2, 3, 4}, {0, 1, 2, 5, 6, 7}, error);
                    },
                    PointSerialAt});
    // the JEOL 8900 host over rlogin: five spectrometers, stage X, Y, Z
    folders.append(
        {7, "vellograph-jeol8900-sim", SimulatorEndpoint::Tcp("127.0.0.1", 5513),
         [](const QString& folder, QString& ini, QString& error) {
             SetHardware(ini, 7, 0, 5, 3);
             SetConfigurationKey(ini, "Hardware", "Rlogin_Login", "probe");
             return KeepColumns(folder, kFiveSpectrometers, kFiveSpectrometersAndXyz, error);
         },
         [](QString& ini, const SimulatorEndpoint& endpoint) {
             // Port 0 means no TCP endpoint; a device endpoint also has port 0, so it changes
             // nothing here.
             if (endpoint.port == 0) return;
             SetConfigurationKey(ini, "Hardware", "Rlogin_IPAddress", endpoint.text());
             // The password is written only when given; otherwise the README says the program asks
             // for it at start.
             if (!endpoint.password.isEmpty())
                 SetConfigurationKey(ini, "Hardware", "Rlogin_Password", endpoint.password);
         },
         true});
    // the JEOL socket host: five spectrometers, stage X, Y, Z
    folders.append({2, "vellograph-jeol-socket-sim", SimulatorEndpoint::Tcp("127.0.0.1", 5902),
                    [](const QString& folder, QString& ini, QString& error) {
                        SetHardware(ini, 2, 0, 5, 3);
                        return KeepColumns(folder, kFiveSpectrometers, kFiveSpectrometersAndXyz,
                                           error);
                    },
                    [](QString& ini, const SimulatorEndpoint& endpoint) {
                        if (endpoint.port == 0) return;
                        // The socket host keeps host and port in two keys, unlike the rlogin
                        // host's single key.
                        SetConfigurationKey(ini, "Hardware", "WDS_IPAddress", endpoint.host);
                        SetConfigurationKey(ini, "Hardware", "WDS_ServicePort",
                                            QString::number(endpoint.port));
                    }});
    // the Cameca SX100: five spectrometers, stage X, Y, Z; its operations
    // answer at once without an instrument
    folders.append({5,
                    {},
                    {},
                    [](const QString& folder, QString& ini, QString& error) {
                        SetHardware(ini, 5, 0, 5, 3);
                        return KeepColumns(folder, kFiveSpectrometers, kFiveSpectrometersAndXyz,
                                           error);
                    },
                    [](QString&, const SimulatorEndpoint&) {}});
    // the Cameca SX50/SX51 on its simulated driver library: five
    // spectrometers, stage X, Y, Z, the Null interface board
    folders.append({6,
                    {},
                    {},
                    [](const QString& folder, QString& ini, QString& error) {
                        SetHardware(ini, 6, 0, 5, 3);
                        SetConfigurationKey(ini, "Hardware", "SX50InterfaceBoardType", "0");
                        return KeepColumns(folder, kFiveSpectrometers, kFiveSpectrometersAndXyz,
                                           error);
                    },
                    [](QString&, const SimulatorEndpoint&) {}});
    // an Elionix spectrometer on the simulated eliwds library (LIF, PET and
    // TAP, each with its Rowland circle; a detector mode changed at the
    // exchange position) and the EDAX stage X, Y, Z in micrometre counts
    folders.append({8,
                    {},
                    {},
                    [](const QString& folder, QString& ini, QString& error) {
                        // One tunable spectrometer: the columns are first cut to WDS 1 and motors
                        // WDS 1, X, Y, Z, then the listed rows of the three tables are
                        // overwritten. The 1 and 4 passed with them match the scaler and motor
                        // columns just kept, and the motor row gets four values.
                        SetHardware(ini, 8, 0, 1, 3);
                        SetConfigurationKey(ini, "Hardware", "EdaxStagePresent", "1");
                        SetConfigurationKey(ini, "Hardware", "CounterTimerType", "-1");
                        SetConfigurationKey(ini, "Hardware", "DetectorSlitSizePresent", "1");
                        SetConfigurationKey(ini, "Hardware", "DetectorModePresent", "1");
                        SetConfigurationKey(ini, "Hardware", "PHAHardwarePresent", "1");
                        SetConfigurationKey(ini, "Hardware", "PHAGainBiasPresent", "1");
                        const QString scalers = ProgramFolderFile(folder, "SCALERS.DAT");
                        const QString detectors = ProgramFolderFile(folder, "DETECTORS.DAT");
                        const QString motors = ProgramFolderFile(folder, "MOTORS.DAT");
                        return KeepColumns(folder, {2}, {0, 5, 6, 7}, error) &&
                               SetTableRows(scalers, 1,
                                            {{5, {"3"}},
                                             {6, {"\"LIF\""}},
                                             {7, {"\"PET\""}},
                                             {8, {"\"TAP\""}},
                                             {31, {"200.0"}}},
                                            error) &&
                               SetTableRows(detectors, 1,
                                            {{27, {"2"}},
                                             {28, {"\"Normal\""}},
                                             {29, {"\"Standby\""}},
                                             {55, {"2"}},
                                             {59, {"150.0"}},
                                             {63, {"200.0"}}},
                                            error) &&
                               SetTableRows(motors, 4, {{4, {"0.021855", "1000", "1000", "1000"}}},
                                            error);
                    },
                    [](QString&, const SimulatorEndpoint&) {}});
    // Entries are appended in any order; sorting makes InterfaceFolders, FindInterfaceFolder and
    // InterfaceFolderTypes all run in type order.
    std::sort(folders.begin(), folders.end(),
              [](const InterfaceFolder& a, const InterfaceFolder& b) { return a.type < b.type; });
    return folders;
}

QString Label(int type) {
    // An empty label stands for a type outside the known range, which MakeProgramFolder words as
    // "does not exist".
    return type >= 0 && type < NumberOfInterfaceTypes ? InterfaceTypeLabel(type) : QString();
}

// The interface type TARNIVEX.INI names; -1 when it names none.
int ConfiguredType(const QString& ini) {
    // Multiline and case-insensitive, so "  interfacetype = 7" on any line gives 7. The first such
    // line wins whatever section it sits in, and with no match the result is -1.
    static const QRegularExpression key("(?mi)^[ \\t]*InterfaceType[ \\t]*=[ \\t]*(-?\\d+)");
    const QRegularExpressionMatch m = key.match(ini);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The [Libraries] keys the program needs for `folder` with the configuration
// `ini`, by the program's own rule: the text read as the program reads it at
// start, in a scratch folder that shows the folder's files through links and
// has a user data folder (the program makes that one at its first start). The
// settings of the process (a test's, a simulator's) are left as they were.
bool LibrariesNeededBy(const QString& folder, const QString& ini, QStringList& keys,
                       QString& label, QString& error) {
    // QTemporaryDir deletes the scratch folder with its links when the function returns.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = "Cannot make a scratch folder to read TARNIVEX.INI in";
        return false;
    }
    // Every entry except TARNIVEX.INI, in any letter case, is linked in. The program then reads
    // the folder's own tables, while the INI comes from the edited text that is not yet on disk.
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        if (entry.fileName().compare("TARNIVEX.INI", Qt::CaseInsensitive) != 0)
            QFile::link(entry.absoluteFilePath(), scratch.filePath(entry.fileName()));
    // The user data folder is made only when the folder has none to link.
    if (!QFileInfo(scratch.filePath("UserData")).isDir()) QDir(scratch.path()).mkdir("UserData");
    const QString iniPath = scratch.filePath("TARNIVEX.INI");
    if (!WriteProgramFolderText(iniPath, ini, error)) return false;
    // InitINI changes these globals; they are copied here and written back below on both success
    // and failure, since nothing in between returns early.
    const ConfigSettings settings = Settings;
    const ShellState shell = Shell;
    const LogState log = Log;
    // The log-font hook is unset for the read and restored afterwards.
    const auto logFontHook = std::exchange(InitApplyLogFontHook, nullptr);
    DialogService& dialogs = DialogService::instance();
    const DialogMode mode = dialogs.mode;
    // no windows here: a message about the file goes to standard error
    if (mode == DialogMode::Interactive) dialogs.mode = DialogMode::NonInteractive;

    // Fresh defaults keep the process's own configuration out of the read; the directory needs its
    // trailing slash.
    Settings = ConfigSettings{};
    Settings.ApplicationDirectory = scratch.path() + "/";
    Settings.IniFileName = iniPath;
    // Cleared so that only an error raised by this read counts.
    Shell.ErrorFlag = false;
    InitINI();
    const bool read = !Shell.ErrorFlag;
    if (read) {
        // The keys come from the settings InitINI just filled, before they are restored.
        keys = VendorLibrariesNeeded();
        // the label may follow the folder's settings (the SX50's interface board)
        label = Label(Settings.InterfaceType);
    } else
        error = "The program cannot read TARNIVEX.INI as it was set up";

    Settings = settings;
    Shell = shell;
    Log = log;
    InitApplyLogFontHook = logFontHook;
    dialogs.mode = mode;
    return read;
}

bool CopyDemoFolder(const QString& folder, QString& error) {
    if (!QDir().mkpath(folder)) {
        error = "Cannot create " + folder;
        return false;
    }
    // Later sources only fill gaps, because a file already copied is skipped.
    const QStringList sources = DemoFolderSources();
    for (const QString& source : sources) {
        const QDir dir(source);
        for (const QString& name : dir.entryList(QDir::Files)) {
            const QString target = QDir(folder).filePath(name);
            if (QFile::exists(target)) continue;  // an earlier source has it
            if (!QFile::copy(dir.filePath(name), target)) {
                error = "Cannot copy " + dir.filePath(name) + " to " + folder;
                return false;
            }
            // Copies of installed files may be read-only; adding owner write lets TARNIVEX.INI and
            // the tables be edited afterwards.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        }
    }
    // Checked after all sources are copied, since either file may come from any source.
    for (const QString& needed : {QStringLiteral("TARNIVEX.INI"), QStringLiteral("XLINE.DAT")})
        if (!QFile::exists(ProgramFolderFile(folder, needed))) {
            error = "The demo folder (" + sources.join(", ") + ") has no " + needed +
                    "; build the program (its demo data), or name the demo folder in "
                    "VELLOGRAPH_DEMO_DIR";
            return false;
        }
    return true;
}

QString ReadmeText(const InterfaceFolder& entry, const QString& folder,
                   const SimulatorEndpoint& endpoint, const QStringList& libraries,
                   const QString& label) {
    const QString dir = QFileInfo(folder).absoluteFilePath();
    QString text = "This Vellograph program folder is set up for interface type " +
                   QString::number(entry.type) + " (" + label + ")";
    // No simulator and no libraries: the type 0 entry, the instrument built into the program.
    if (entry.simulator.isEmpty() && libraries.isEmpty()) {
        text +=
            ", the simulated instrument inside the program. Start the program:\n\n"
            "    vellograph --program-dir " +
            dir + "\n";
        return text;
    }
    // No simulator program but simulated libraries: started with the program alone.
    if (entry.simulator.isEmpty()) {
        text += " on the simulated libraries (" + libraries.join(", ") +
                " = simulated in [Libraries] of TARNIVEX.INI). Start the program:\n\n"
                "    vellograph --program-dir " +
                dir + "\n";
        return text;
    }
    text +=
        " on its simulator, " + entry.simulator + ".\n\nStart the simulator, then the program:\n\n";
    // A default host marks a TCP simulator; otherwise the simulator is reached through a terminal.
    if (!entry.defaultEndpoint.host.isEmpty()) {
        // The given port if there is one, else the simulator's default, so that the command line
        // and the address below agree.
        const int port = endpoint.port != 0 ? endpoint.port : entry.defaultEndpoint.port;
        text += "    " + entry.simulator + " --port " + QString::number(port) +
                " &\n"
                "    vellograph --program-dir " +
                dir + "\n\n";
        const QString at = (endpoint.port != 0 ? endpoint : entry.defaultEndpoint).text();
        if (entry.logsIn)
            text += "The program logs in to " + at + " as probe; " +
                    (endpoint.password.isEmpty()
                         ? QString("it asks for the password at start (the simulator's is set by "
                                   "its --password)")
                         : QString("the password is in TARNIVEX.INI (Rlogin_Password)")) +
                    ".\n";
        else
            text += "The program connects to " + at +
                    " (WDS_IPAddress and WDS_ServicePort in TARNIVEX.INI).\n";
    } else {
        // The terminal changes with each start, so the README names the simulator's --program-dir,
        // which rewrites PortName.
        text += "    " + entry.simulator + " --program-dir " + dir +
                " &\n"
                "    vellograph --program-dir " +
                dir +
                "\n\n"
                "The simulator puts its terminal into [Serial] PortName of TARNIVEX.INI each "
                "time it starts with --program-dir" +
                (endpoint.device.isEmpty() ? QString(".\n") : "; now " + endpoint.device + ".\n");
    }
    text += entry.simulator +
            " --help lists its options (speeds, noise, --fail to make it "
            "misbehave).\n";
    // A simulator interface may need simulated libraries as well.
    if (!libraries.isEmpty())
        text += "The program's own simulations stand in for the vendor libraries: " +
                libraries.join(", ") + " = simulated in [Libraries] of TARNIVEX.INI.\n";
    return text;
}

}  // namespace

QString SimulatorEndpoint::text() const {
    // A device wins over host and port; "::1" with port 5902 gives "[::1]:5902".
    if (!device.isEmpty()) return device;
    return (host.contains(':') ? "[" + host + "]" : host) + ":" + QString::number(port);
}

const QList<InterfaceFolder>& InterfaceFolders() {
    // Built on the first call and kept; the entries hold std::function steps, so the list is made
    // once.
    static const QList<InterfaceFolder> folders = MakeInterfaceFolders();
    return folders;
}

// The pointer is into the static list and stays valid; nullptr for a type with no entry.
const InterfaceFolder* FindInterfaceFolder(int type) {
    for (const InterfaceFolder& entry : InterfaceFolders())
        if (entry.type == type) return &entry;
    return nullptr;
}

QString InterfaceFolderTypes() {
    QStringList types;
    for (const InterfaceFolder& entry : InterfaceFolders()) types << QString::number(entry.type);
    return types.join(", ");
}

QStringList DemoFolderSources() {
    const QString named = qEnvironmentVariable("VELLOGRAPH_DEMO_DIR");
    // A named folder is the only source, with no fallback.
    if (!named.isEmpty()) return {named};
    // applicationDirPath needs an application object, so the installed tree is tried only when one
    // exists, and only if it holds TARNIVEX.INI.
    if (QCoreApplication::instance()) {
        const QString installed =
            QCoreApplication::applicationDirPath() + "/../share/vellograph/demo";
        if (QFile::exists(installed + "/TARNIVEX.INI")) return {QDir::cleanPath(installed)};
    }
    return {QStringLiteral(VELLOGRAPH_SOURCE_DIR) + "/demo",
            QStringLiteral(VELLOGRAPH_DEMO_BUILD_DIR)};
}

bool MakeProgramFolder(int type, const QString& folder, const SimulatorEndpoint& endpoint,
                       QString& error, QString* readme) {
    const InterfaceFolder* entry = FindInterfaceFolder(type);
    // The label tells a type that exists without a driver here apart from a number that is no type
    // at all.
    if (!entry) {
        const QString label = Label(type);
        error = "Interface type " + QString::number(type) +
                (label.isEmpty() ? QString(" does not exist")
                                 : " (" + label + ") has no driver in this Vellograph yet") +
                "; folders can be made for interface types " + InterfaceFolderTypes();
        return false;
    }
    const QDir dir(folder);
    // Only a missing or empty folder receives the demo copy, so existing files are never
    // overwritten.
    const bool fresh =
        !dir.exists() || dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
    if (fresh && !CopyDemoFolder(folder, error)) return false;
    const QString iniPath = ProgramFolderFile(folder, "TARNIVEX.INI");
    if (!QFile::exists(iniPath)) {
        error = folder + " is neither empty nor a program folder (it has no TARNIVEX.INI)";
        return false;
    }
    QString ini;
    if (!ReadProgramFolderText(iniPath, ini, error)) return false;
    const int configured = ConfiguredType(ini);
    // Three cases: the same type is only pointed at the endpoint, type 0 is set up first, and
    // anything else is refused. A missing InterfaceType key (-1) is refused as well.
    if (configured != type) {
        if (configured != 0) {
            error = folder + " is set up for interface type " + QString::number(configured) +
                    "; give a new or empty folder, or a copy of the demo folder";
            return false;
        }
        if (!entry->setUp(folder, ini, error)) return false;
    }
    // A folder being set up with no endpoint takes the default one. A folder already of this type
    // gets the empty endpoint, for which each pointAt leaves the text as it is.
    entry->pointAt(ini,
                   endpoint.isEmpty() && configured != type ? entry->defaultEndpoint : endpoint);
    QStringList libraries;
    QString label;
    // Asked of the edited text before it is written, so the folder's configuration decides.
    if (!LibrariesNeededBy(folder, ini, libraries, label, error)) return false;
    // Keys are set to simulated only during the first setup, so a folder made earlier keeps its
    // [Libraries] as they are.
    if (configured != type)
        for (const QString& key : libraries)
            SetConfigurationKey(ini, "Libraries", key, "simulated");
    if (!WriteProgramFolderText(iniPath, ini, error)) return false;
    const QString text = ReadmeText(*entry, folder, endpoint, libraries, label);
    if (!WriteProgramFolderText(dir.filePath("README.txt"), text, error)) return false;
    // The README text goes to readme only when the caller passes one.
    if (readme) *readme = text;
    return true;
}
