// The simulator programs and vellograph-make-folder as a lab runs them:
// their command lines, a folder made for each interface, and the program
// recording against the simulator in that folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "program_runs.h"

namespace {

// Returns an empty string when the file cannot be opened.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The value of `key` in a TARNIVEX.INI text.
QString Key(const QString& ini, const QString& key) {
    // The key goes into the pattern unescaped, so it must be a plain name. The capture stops
    // before CR or LF, so a CRLF file gives the bare value, and the first matching line wins.
    const QRegularExpressionMatch m =
        QRegularExpression("(?m)^" + key + "=([^\\r\\n]*)").match(ini);
    return m.hasMatch() ? m.captured(1) : QString("<none>");
}

// A simulator program: its name for failure messages, its path, and the interface type it
// simulates.
struct SimulatorProgramCase {
    const char* name;
    QString program;
    int type;
};

const SimulatorProgramCase kSimulators[] = {
    {"tracor", VELLOGRAPH_TRACOR_SIM, 4},
    {"sesame", VELLOGRAPH_SESAME_SIM, 3},
    {"jeol8900", VELLOGRAPH_JEOL8900_SIM, 7},
    {"jeol_socket", VELLOGRAPH_JEOL_SOCKET_SIM, 2},
};

// The program recording `points` points unattended into `exportFile`.
ProcessResult Record(const QString& folder, int points, const QString& exportFile,
                     const QString& lockFile) {
    return RunProgram({"--program-dir", folder, "--non-interactive", "--record",
                       QString::number(points), "--export", exportFile},
                      lockFile, 90000, Offscreen(lockFile));
}

// The arguments a simulator needs to listen somewhere free.
QStringList Own(int type) {
    // Types 7 and 2 are the network simulators, and their folders store an address. Types 3 and 4
    // get no extra arguments.
    return type == 7 || type == 2 ? QStringList{"--port", "0"} : QStringList{};
}

}  // namespace

TEST(SimulatorPrograms, EachHasTheSameSharedOptions) {
    for (const SimulatorProgramCase& c : kSimulators) {
        const ProcessResult help = RunToEnd(c.program, {"--help"});
        ASSERT_EQ(help.exitCode, 0) << c.name;
        // Every simulator must list each of these shared options in its help.
        for (const char* option :
             {"--program-dir <DIR>", "--fail <WHAT[:WHEN]>", "--seed <N>", "--no-noise",
              "--spectrometers <N>", "--spectrometer-speed <V>", "--stage-speed <V>",
              "--crystal-seconds <S>", "--peak-rate <CPS>", "--background-rate <CPS>"})
            EXPECT_TRUE(help.out.contains(option)) << c.name << " " << option;
        // Each help names its own interface type, so a wrong program on a path shows up here.
        EXPECT_TRUE(help.out.contains("interface type " + QString::number(c.type)))
            << c.name << help.out.toStdString();
    }
}

TEST(SimulatorPrograms, RefuseAWrongOptionWithCode2AndSayWhy) {
    struct Case {
        QStringList arguments;
        QString says;
    };
    const Case cases[] = {
        {{"--fail", "explode"}, "--fail \"explode\": the kind of failure is one of"},
        {{"--fail", "status@5"}, "status needs its value"},
        {{"--spectrometer-speed", "fast"}, "--spectrometer-speed takes a number from"},
        {{"--spectrometers", "0"}, "--spectrometers takes a number from 1"},
        {{"--crystal-seconds=-1"}, "--crystal-seconds takes a number from 0"},
    };
    for (const SimulatorProgramCase& s : kSimulators)
        for (const Case& c : cases) {
            // The network simulators get their port arguments ahead of the case's arguments, so
            // the case's option is the only wrong one on each command line.
            const ProcessResult run = RunToEnd(s.program, Own(s.type) + c.arguments);
            EXPECT_EQ(run.exitCode, 2) << s.name << " " << c.arguments.join(' ').toStdString();
            EXPECT_TRUE(run.err.contains(c.says)) << s.name << ": " << run.err.toStdString();
        }
}

TEST(SimulatorPrograms, EndOnSigtermAndSetUpTheirProgramFolder) {
    for (const SimulatorProgramCase& c : kSimulators) {
        QTemporaryDir root;
        const QString folder = root.filePath("probe");
        // Started with --program-dir, the simulator writes the folder's TARNIVEX.INI and
        // README.txt, which are read below.
        SimulatorProcess simulator(
            c.program,
            Own(c.type) + QStringList{"--program-dir", folder, "--seed", "5", "--no-noise"});
        ASSERT_FALSE(simulator.endpoint().isEmpty()) << c.name;
        const QString ini = ReadText(folder + "/TARNIVEX.INI");
        EXPECT_EQ(Key(ini, "InterfaceType"), QString::number(c.type)) << c.name;
        // What the folder must point at depends on the interface: the rlogin address for type 7,
        // an address and a port in two keys for type 2, and a port name for the others.
        if (c.type == 7)
            EXPECT_EQ(Key(ini, "Rlogin_IPAddress"), simulator.endpoint()) << c.name;
        else if (c.type == 2)
            EXPECT_EQ(Key(ini, "WDS_IPAddress") + ":" + Key(ini, "WDS_ServicePort"),
                      simulator.endpoint())
                << c.name;
        else
            EXPECT_EQ(Key(ini, "PortName"), simulator.endpoint()) << c.name;
        EXPECT_TRUE(ReadText(folder + "/README.txt").contains("vellograph --program-dir"))
            << c.name;
        ::kill(pid_t(simulator.process().processId()), SIGTERM);
        // After a SIGTERM, a clean end is exit code 0, and "stopped" on its standard output.
        ASSERT_TRUE(simulator.process().waitForFinished(10000)) << c.name;
        EXPECT_EQ(simulator.process().exitCode(), 0) << c.name;
        EXPECT_TRUE(simulator.process().readAllStandardOutput().contains("stopped")) << c.name;
    }
}

TEST(MakeFolder, RefusesAnInterfaceThatDoesNotExistAndAFolderOfAnother) {
    QTemporaryDir root;
    // 12 lies outside the types 0 to 8 that the message lists.
    const ProcessResult unknown =
        RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "12", root.filePath("a")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("Interface type 12 does not exist; folders can be made for "
                                     "interface types 0, 1, 2, 3, 4, 5, 6, 7, 8"))
        << unknown.err.toStdString();
    // A refused type creates no folder.
    EXPECT_FALSE(QFile::exists(root.filePath("a"))) << "nothing is made";

    ASSERT_EQ(RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "4", root.filePath("b")}).exitCode,
              0);
    // Folder b is already set up for type 4, so asking for type 3 there is refused and names the
    // existing type.
    const ProcessResult other =
        RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "3", root.filePath("b")});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.err.contains("is set up for interface type 4")) << other.err.toStdString();
    // Without --interface it is a usage error, with code 2, unlike the code 1 of a refused
    // request.
    const ProcessResult usage = RunToEnd(VELLOGRAPH_MAKE_FOLDER, {root.filePath("c")});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("--interface N is needed")) << usage.err.toStdString();
}

// A folder is set to "simulated" for exactly the [Libraries] keys the program
// needs for it, also when the demo folder it is made from has no [Libraries]
// (a configuration brought from the instrument's Windows machine).
TEST(MakeFolder, SimulatesTheLibrariesTheProgramNeedsForTheFolder) {
    QTemporaryDir root;
    const QString demo = root.filePath("demo");
    ASSERT_EQ(RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "0", demo}).exitCode, 0);
    QString ini = ReadText(demo + "/TARNIVEX.INI");
    // Everything from [Libraries] to the end is cut away. The assertion below makes sure the
    // settings before it remain.
    ini.truncate(ini.indexOf("[Libraries]"));
    ASSERT_FALSE(ini.isEmpty());
    QFile file(demo + "/TARNIVEX.INI");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini.toLatin1());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the make-folder runs below get this variable, naming the trimmed folder as their demo
    // folder.
    env.insert("VELLOGRAPH_DEMO_DIR", demo);
    struct Case {
        int type;
        QString counterTimer, pha;
    };
    // every interface with tunable spectrometers counts on the counter-timer
    // board; none of them has the PHA boards; the simulated instrument needs neither
    const Case cases[] = {{0, "<none>", "<none>"},
                          {1, "simulated", "<none>"},
                          {3, "simulated", "<none>"},
                          {4, "simulated", "<none>"},
                          {7, "simulated", "<none>"}};
    // Type 0 needs neither library. Types 1, 3, 4 and 7 get only CounterTimer set to simulated,
    // and no PHA key.
    for (const Case& c : cases) {
        SCOPED_TRACE("interface " + std::to_string(c.type));
        const QString folder = root.filePath("probe" + QString::number(c.type));
        const ProcessResult made = RunInEnvironment(
            VELLOGRAPH_MAKE_FOLDER, {"--interface", QString::number(c.type), folder}, 30000, env);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QString text = ReadText(folder + "/TARNIVEX.INI");
        EXPECT_EQ(Key(text, "CounterTimer"), c.counterTimer);
        EXPECT_EQ(Key(text, "PHA"), c.pha);
        // "CounterTimer = simulated", or "CounterTimer, MotionController = simulated"
        EXPECT_EQ(ReadText(folder + "/README.txt")
                      .contains(QRegularExpression("CounterTimer(, \\w+)* = simulated")),
                  c.counterTimer == "simulated");
    }
}

// vellograph-make-folder, the simulator as its README says, then the program
// recording two points: for every interface it makes folders for.
TEST(MakeFolder, EachInterfacesFolderRecordsAgainstItsSimulator) {
    struct Case {
        int type;
        QString simulator;
        int scalers;
    };
    // scalers is how many count pairs each exported point line holds for that interface. Types 0
    // and 1 have no simulator program.
    const Case cases[] = {
        {0, {}, 7},
        {1, {}, 7},
        {3, VELLOGRAPH_SESAME_SIM, 5},
        {4, VELLOGRAPH_TRACOR_SIM, 3},
        {7, VELLOGRAPH_JEOL8900_SIM, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interface " + std::to_string(c.type));
        QTemporaryDir root;
        const QString folder = root.filePath("probe");
        std::unique_ptr<SimulatorProcess> simulator;
        QStringList make{"--interface", QString::number(c.type), folder};
        // The type 7 simulator must exist first. Its chosen port, the part of the endpoint after
        // the last ':', and its password are given to make-folder so the folder points at it.
        if (c.type == 7) {
            simulator = std::make_unique<SimulatorProcess>(
                c.simulator, QStringList{"--port", "0", "--password", "lab-pw", "--no-noise"});
            const QString port = simulator->endpoint().section(':', -1);
            ASSERT_GT(port.toInt(), 0) << simulator->endpoint().toStdString();
            make << "--port" << port << "--password"
                 << "lab-pw";
        }
        const ProcessResult made = RunToEnd(VELLOGRAPH_MAKE_FOLDER, make);
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QString readme = ReadText(folder + "/README.txt");
        // The README text must also appear on make-folder's standard output.
        EXPECT_TRUE(made.out.contains(readme)) << "the README is also said";
        EXPECT_TRUE(readme.contains("vellograph --program-dir " + QDir(folder).absolutePath()))
            << readme.toStdString();
        // For types 3 and 4 the simulator is started the way the README says, after the folder
        // exists, and it then writes its port name into the folder.
        if (c.type == 3 || c.type == 4) {
            EXPECT_TRUE(readme.contains(QFileInfo(c.simulator).fileName() + " --program-dir " +
                                        QDir(folder).absolutePath()))
                << readme.toStdString();
            simulator = std::make_unique<SimulatorProcess>(
                c.simulator, QStringList{"--program-dir", folder, "--no-noise"});
            EXPECT_EQ(Key(ReadText(folder + "/TARNIVEX.INI"), "PortName"), simulator->endpoint());
        }
        const QString exportFile = root.filePath("run.dat");
        const ProcessResult run = Record(folder, 2, exportFile, root.filePath("lock"));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = FileLines(exportFile);
        // A point line is read for each of points 1 and 2, so at least three lines are needed.
        ASSERT_GE(lines.size(), 3);
        for (int point = 1; point <= 2; ++point) {
            const QStringList values = Numbers(lines[point]);
            // Each scaler gives a pair: a first value equal to the point number, then a count
            // above zero.
            ASSERT_EQ(values.size(), 2 * c.scalers) << lines[point].toStdString();
            for (int scaler = 0; scaler < c.scalers; ++scaler) {
                EXPECT_EQ(values[2 * scaler].toDouble(), point) << lines[point].toStdString();
                EXPECT_GT(values[2 * scaler + 1].toDouble(), 0) << lines[point].toStdString();
            }
        }
    }
}

// The count noise through a simulator program: a seed repeats a recording,
// another seed does not, and --no-noise records the means.
TEST(SimulatorPrograms, ASeedRepeatsTheNoiseAndNoNoiseGivesTheMeans) {
    QTemporaryDir root;
    // Each call records three points against the Sesame simulator with a 5000 background rate,
    // reusing the same folder and export path.
    const auto record = [&](const QStringList& noise) {
        const QString folder = root.filePath("probe");
        SimulatorProcess simulator(
            VELLOGRAPH_SESAME_SIM,
            QStringList{"--program-dir", folder, "--background-rate", "5000"} + noise);
        EXPECT_FALSE(simulator.endpoint().isEmpty());
        const QString exportFile = root.filePath("run.dat");
        // The old export is removed so that a failed run cannot pass by leaving the previous run's
        // counts in place.
        QFile::remove(exportFile);
        const ProcessResult run = Record(folder, 3, exportFile, root.filePath("lock"));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList counts;
        const QStringList lines = FileLines(exportFile);
        for (int point = 1; point <= 3; ++point)
            for (int scaler = 0; scaler < 5; ++scaler)
                counts << Numbers(lines.value(point)).value(2 * scaler + 1);
        return counts;
    };
    const QStringList seeded = record({"--seed", "11"});
    ASSERT_EQ(seeded.size(), 15);
    EXPECT_EQ(record({"--seed", "11"}), seeded);
    EXPECT_NE(record({"--seed", "12"}), seeded);
    // the chart counts a tenth of a second: spectrometer n, 5000 × n a second
    const QStringList means = record({"--no-noise"});
    // i % 5 is the scaler index, so scaler n expects 500 × n. For example, i = 7 is scaler 3, and
    // 5000 × 3 a second over 0.1 s is 1500.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(means[i].toDouble(), 500.0 * (i % 5 + 1)) << i;
    EXPECT_NE(means, seeded);
}

// The Cameca interfaces have no simulator program: the SX50's folder runs on
// the simulated driver library with the Null interface board, the SX100's
// operations need no instrument.
TEST(MakeFolder, MakesTheCamecaFoldersWithoutASimulatorProgram) {
    // Each case gives the type as text, its README label, the SX50 board key's value if there is
    // one, and the libraries the README names as simulated.
    struct Case {
        const char* type;
        const char* label;
        const char* board;     // SX50InterfaceBoardType, or null
        const char* libraries;
    };
    for (const Case c : {Case{"5", "SX100 (Ethernet)", nullptr, "CounterTimer"},
                         Case{"6", "Zyl SX-50/51 (Null DLL)", "0", "CounterTimer, SX50"}}) {
        SCOPED_TRACE(c.type);
        QTemporaryDir root;
        const QString folder = root.filePath("f");
        const ProcessResult made = RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", c.type, folder});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QString ini = ReadText(folder + "/TARNIVEX.INI");
        EXPECT_EQ(Key(ini, "InterfaceType"), c.type);
        EXPECT_EQ(Key(ini, "NumberOfFixedSpecs"), "0");
        EXPECT_EQ(Key(ini, "NumberOfStageMotors"), "3");
        // Type 5 has a null board, so only type 6 is checked for SX50InterfaceBoardType.
        if (c.board) {
            EXPECT_EQ(Key(ini, "SX50InterfaceBoardType"), c.board);
        }
        const QString readme = ReadText(folder + "/README.txt");
        // For example, for type 6 the README must contain "interface type 6 (Zyl SX-50/51 (Null
        // DLL)) on the simulated libraries (CounterTimer, SX50 = ".
        EXPECT_TRUE(readme.contains(QString("interface type ") + c.type + " (" + c.label +
                                    ") on the simulated libraries (" + c.libraries + " = "))
            << readme.toStdString();
    }
}
