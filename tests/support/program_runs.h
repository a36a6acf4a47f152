#pragma once
// What the tests that run the program binary share: a program folder made
// from the demo folder, running the program as a user does, and reading what
// the program wrote and said.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The demo folder's files and the generated ones (XLINE.DAT, the position
// databases) copied into `folder`, as scripts/run sets up a folder.
bool CopyDemoFolder(const QString& folder);
// The lines of a file the program wrote (CR LF ends), empty ones left out.
QStringList FileLines(const QString& path);
// The blank-separated items of a line.
QStringList Numbers(const QString& line);
// The first number of a line (an export line's point ordinal).
double FirstNumber(const QString& line);
// The messages a non-interactive run wrote: its "title [icon]: text" lines.
int MessageCount(const QString& err);

// What a program run to its end left: its exit code (-1 when it crashed or
// did not end in time) and what it wrote.
struct ProcessResult {
    int exitCode = -1;
    QString out, err;
};
// Runs `program` in `env` to its end, for at most `ms`.
ProcessResult RunInEnvironment(const QString& program, const QStringList& arguments, int ms,
                               const QProcessEnvironment& env);
// Runs `program` on the offscreen platform to its end, for at most `ms`.
ProcessResult RunToEnd(const QString& program, const QStringList& arguments, int ms = 30000);

// A simulator program as a lab starts it. Its first line of output is where
// the program reaches it: the terminal, or host:port. It is killed at the
// end of the test when it still runs.
class SimulatorProcess {
  public:
    SimulatorProcess(const QString& program, const QStringList& arguments);
    ~SimulatorProcess();
    const QString& endpoint() const { return endpoint_; }
    QProcess& process() { return process_; }

  private:
    QProcess process_;
    QString endpoint_;
};
// The program binary against an instrument simulator program, both run as a
// lab runs them: a fresh root folder holding the program folder (`folder`,
// named by the test) and the export file, the program's environment
// (offscreen, a single-instance lock of its own), the simulator and the
// program. At the end the program is killed when it still runs, then the
// simulator goes.
class ProgramWithSimulatorTest : public ::testing::Test {
  protected:
    explicit ProgramWithSimulatorTest(const QString& folderName) : folderName_(folderName) {}
    void SetUp() override;
    void TearDown() override;
    // Starts the program on the folder, unattended: it records `points`
    // points and exports them to `exportFile`.
    void StartProgram(int points);

    QTemporaryDir root;
    QString folder, exportFile;
    QProcessEnvironment env;
    std::unique_ptr<SimulatorProcess> simulator;
    QProcess program;

  private:
    QString folderName_;
};

// The twelve process flags of the folder's PROCESS.DAT, as the texts written.
QStringList ProcessFlagTexts(const QString& folder);

// The environment of a terminal with no display at all (ssh, cron).
QProcessEnvironment NoDisplay();
// This environment on the offscreen platform, with `lockFile` as the
// single-instance lock when given.
QProcessEnvironment Offscreen(const QString& lockFile = {});

// A run of the program binary is a process result like any other.
using ProgramRun = ProcessResult;

// Runs the program binary to its end (at most `timeoutMs`). Without a
// QT_QPA_PLATFORM in `env` but with a display, the run is made offscreen.
ProgramRun RunProgram(const QStringList& arguments, const QString& lockFile = {},
                      int timeoutMs = 60000,
                      QProcessEnvironment env = QProcessEnvironment::systemEnvironment());

// Waits, with the event loop running, until `process` has ended (at most
// `milliseconds`): unlike QProcess::waitForFinished, the output of the other
// processes (a simulator printing what it hears) keeps being read meanwhile,
// so none of them blocks on a full pipe.
bool WaitForEnd(QProcess& process, int milliseconds = 60000);

// Waits, with the event loop running, until `condition` holds or `process`
// has ended or `milliseconds` have passed. Returns the condition.
bool WaitWhileRunning(QProcess& process, const std::function<bool()>& condition,
                      int milliseconds = 60000);
