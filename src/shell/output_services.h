#pragma once
// Printing the log, the printer set-up, the log font and the file dialogs.
// A cancelled dialog ends the service silently with ErrorFlag set.

#include <QString>

class QPrinter;

void IOPrintLog();
void IOPrintSetup();
void IOLogFont();
// mode 0 save, 1 save and delete an existing file, 2 open; type "DAT" or "OUT"
void IOGetFileName(int mode, const QString& type, QString& fileName);
// kind 2: the position databases
void IOGetMDBFileName(int kind, QString& fileName);

// The printer every print job of the program uses; without a printer on the
// machine its print dialog proposes a PDF file in the user data folder.
QPrinter& ProgramPrinter();

// A print to a file never overwrites an earlier one: a name already taken
// gets the next free number ("vellograph-print-2.pdf").
QString UnusedFileName(const QString& path);

// The printer's file name for one print job: the print dialog proposes the
// first free name after the one the printer keeps. A name the user typed in
// the dialog becomes the one the printer keeps; a proposal taken as it was
// leaves it, so the next print proposes the next number. path() is empty
// when the printer prints on paper.
class PrintFileForOneJob {
  public:
    explicit PrintFileForOneJob(QPrinter& printer);
    ~PrintFileForOneJob();
    PrintFileForOneJob(const PrintFileForOneJob&) = delete;
    PrintFileForOneJob& operator=(const PrintFileForOneJob&) = delete;
    QString path() const;

  private:
    QPrinter& printer_;
    QString kept_;
    QString proposed_;
};
