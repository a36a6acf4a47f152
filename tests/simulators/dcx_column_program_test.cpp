// vellograph-dcx-column-sim as a lab runs it: its command line, and the
// column link of interface type 1 talking to it.

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>

#include "config/settings.h"
#include "interfaces/dcx/column_link.h"
#include "program_runs.h"
#include "shell/log.h"
#include "test_support.h"

TEST(DcxColumnSimulatorProgram, TakesOnlyItsOwnOptionsAndRefusesAWrongOne) {
    const ProcessResult help = RunToEnd(VELLOGRAPH_DCX_COLUMN_SIM, {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const char* option : {"--fail <WHAT[:WHEN]>", "--accs <TEXT>", "interface type 1"})
        EXPECT_TRUE(help.out.contains(option)) << option << help.out.toStdString();
    // no spectrometers, no program folder of its own
    for (const char* option : {"--spectrometers", "--program-dir", "--seed"})
        EXPECT_FALSE(help.out.contains(option)) << option;

    // a wrong value ends with code 2, an option it does not have as every
    // command line of Qt's parser does
    struct Case {
        QStringList arguments;
        int exitCode;
        QString says;
    } cases[] = {
        {{"--fail", "explode"}, 2, "--fail \"explode\": the kind of failure is one of"},
        {{"--accs", QString(31, 'V')}, 2, "--accs takes at most 30 characters"},
        {{"--spectrometers", "2"}, 1, "Unknown option 'spectrometers'"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = RunToEnd(VELLOGRAPH_DCX_COLUMN_SIM, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
}

TEST(DcxColumnSimulatorProgram, AnswersTheColumnLinkAndEndsOnSigterm) {
    ResetProgramState();
    Log.PendingLogText.clear();
    SimulatorProcess simulator(VELLOGRAPH_DCX_COLUMN_SIM,
                               {"--accs", "HV ON", "--fail", "status@ACCS=5"});
    ASSERT_TRUE(simulator.endpoint().startsWith("/dev/")) << simulator.endpoint().toStdString();
    Settings.InterfaceType = 1;
    Settings.SerialHandShaking = 0;
    Settings.SerialPortName = simulator.endpoint();
    Settings.OperatingVoltagePresent = true;
    Settings.OperatingVoltageType = 1;

    // the first ACCS is answered busy, as asked on the command line
    ZylJEOLColumnOpen();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Command execution impossible (busy for other command execution)");
    ZylJEOLColumnOpen();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Log.PendingLogText.contains("JEOL Accelerating Voltage Status: HV ON"))
        << Log.PendingLogText.toStdString();
    ZylJEOLColumnClose();

    ::kill(pid_t(simulator.process().processId()), SIGTERM);
    ASSERT_TRUE(simulator.process().waitForFinished(10000));
    EXPECT_EQ(simulator.process().exitCode(), 0);
    const QByteArray out = simulator.process().readAllStandardOutput();
    EXPECT_TRUE(out.contains("[Serial] PortName")) << out.toStdString();
    EXPECT_TRUE(out.contains("stopped")) << out.toStdString();
}
