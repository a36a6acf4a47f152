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
