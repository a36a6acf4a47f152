#pragma once
// What the tests that run the program binary share: a program folder made
// from the demo folder, and reading what the program wrote and said.

#include <QProcess>
#include <QString>
#include <QStringList>

// The demo folder's files and the generated ones (XLINE.DAT, the position
// databases) copied into `folder`, as scripts/run sets up a folder.
bool CopyDemoFolder(const QString& folder);
// The lines of a file the program wrote (CR LF ends), empty ones left out.
QStringList FileLines(const QString& path);
// The blank-separated items of a line.
QStringList Numbers(const QString& line);
// The messages a non-interactive run wrote: its "title [icon]: text" lines.
int MessageCount(const QString& err);

// What a program run to its end left: its exit code (-1 when it crashed or
// did not end in time) and what it wrote.
struct ProcessResult {
    int exitCode = -1;
    QString out, err;
};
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
