/*
 * Builds program folders from the demo data, runs child processes to their end within a time
 * bound, and reads back the files and error output they leave. RunProgram and RunToEnd fill an
 * environment and pass it to RunInEnvironment, which collects exit code and output.
 * SimulatorProcess and ProgramWithSimulatorTest keep processes running instead, and their waits go
 * through PumpUntil so the event loop keeps reading other pipes. SetUp must run before
 * StartProgram, which uses the env and folder it fills.
 */
#include "program_runs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "pump.h"
#include "test_paths.h"

// The source demo files are copied first, then the generated ones; QFile::copy does not overwrite,
// so a name present in both, or already in the folder, makes the whole copy return false.
bool CopyDemoFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    for (const QString& source : {SourceDir() + "/demo",
                                  DemoBuildDir()}) {
        const QDir dir(source);
        for (const QString& name : dir.entryList(QDir::Files))
            if (!QFile::copy(dir.filePath(name), folder + "/" + name)) return false;
    }
    return QFile::exists(folder + "/XLINE.DAT");
}

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Splits only on CR LF, so a file with bare LF endings comes back as one line; an unopenable
    // file gives the same empty list as an empty one.
    return QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

QStringList Numbers(const QString& line) {
    return line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

// value(0) is an empty string on a blank line, so such a line reads as 0.
double FirstNumber(const QString& line) { return Numbers(line).value(0).toDouble(); }

// Counts lines made of one non-blank word, a space, a bracketed word and ": ", so "Error
// [warning]: text" counts and "Error: text" does not.
int MessageCount(const QString& err) {
    return int(err.split('\n').filter(QRegularExpression("^\\S+ \\[\\w+\\]: ")).size());
}

ProcessResult RunInEnvironment(const QString& program, const QStringList& arguments, int ms,
                               const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // Closing the write channel gives the child end of input at once, so a program reading
    // standard input does not sit until the timeout.
    process.closeWriteChannel();
    // On timeout the child is killed and reaped before returning, and the result is the default:
    // exit code -1, no output.
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash also yields -1, so -1 alone does not tell a crash from a timeout.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

ProcessResult RunToEnd(const QString& program, const QStringList& arguments, int ms) {
    return RunInEnvironment(program, arguments, ms, Offscreen());
}

SimulatorProcess::SimulatorProcess(const QString& program, const QStringList& arguments) {
    process_.start(program, arguments);
    // If the simulator does not start within 10 s, endpoint stays empty.
    if (!process_.waitForStarted(10000)) return;
    // Up to 100 waits of 100 ms (about 10 s) for a whole first line; readLine then takes whatever
    // is there, which may be nothing.
    for (int i = 0; i < 100 && !process_.canReadLine(); ++i) process_.waitForReadyRead(100);
    endpoint_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess() {
    // Reaping after the kill lets the QProcess member be destroyed with the child already gone.
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

QStringList ProcessFlagTexts(const QString& folder) {
    QFile file(folder + "/PROCESS.DAT");
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Splits the whole file on whitespace, so the items come back regardless of how they are laid
    // out in lines.
    return Numbers(QString::fromLatin1(file.readAll()));
}

QProcessEnvironment NoDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, so the child picks its own platform default with no display
    // present.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    return env;
}

QProcessEnvironment Offscreen(const QString& lockFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // An empty lockFile leaves any VELLOGRAPH_LOCK_FILE inherited from the system environment in
    // place.
    if (!lockFile.isEmpty()) env.insert("VELLOGRAPH_LOCK_FILE", lockFile);
    return env;
}

ProgramRun RunProgram(const QStringList& arguments, const QString& lockFile, int timeoutMs,
                      QProcessEnvironment env) {
    // An explicit QT_QPA_PLATFORM in env wins, and without DISPLAY nothing is added, so a
    // NoDisplay() environment stays displayless.
    if (!env.contains("QT_QPA_PLATFORM") && env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!lockFile.isEmpty()) env.insert("VELLOGRAPH_LOCK_FILE", lockFile);
    return RunInEnvironment(ProgramBinary(), arguments, timeoutMs, env);
}

bool WaitWhileRunning(QProcess& process, const std::function<bool()>& condition,
                      int milliseconds) {
    // Pumping also stops when the process ends, so a dead process does not cost the whole wait;
    // the condition is then judged again, giving false if the process ended before it held.
    return PumpUntil([&] { return condition() || process.state() == QProcess::NotRunning; },
                     milliseconds) &&
           condition();
}

bool WaitForEnd(QProcess& process, int milliseconds) {
    return PumpUntil([&] { return process.state() == QProcess::NotRunning; }, milliseconds);
}

void ProgramWithSimulatorTest::SetUp() {
    // folder is only a path here; the test creates it, for instance with CopyDemoFolder.
    ASSERT_TRUE(root.isValid());
    folder = root.filePath(folderName_);
    exportFile = root.filePath("run.dat");
    env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The lock sits inside this test's fresh root, so programs of different tests never share a
    // lock.
    env.insert("VELLOGRAPH_LOCK_FILE", root.filePath("lock"));
}

void ProgramWithSimulatorTest::TearDown() {
    // The program is killed and reaped before the simulator goes, and resetting the simulator runs
    // its destructor, which kills it if it still runs.
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
    simulator.reset();
}

// env is read at call time, so changes a test makes after SetUp apply; start does not wait, so
// follow it with WaitForEnd or WaitWhileRunning.
void ProgramWithSimulatorTest::StartProgram(int points) {
    program.setProcessEnvironment(env);
    program.start(ProgramBinary(), {"--program-dir", folder, "--non-interactive", "--record",
                                    QString::number(points), "--export", exportFile});
}
