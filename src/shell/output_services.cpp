/*
 * Prints the log, runs the printer set-up and log font dialogs, and asks for data and database
 * file names, each inside RunProcedure. Print jobs share the one printer from ProgramPrinter,
 * prepared on first use; PrintFileForOneJob spans one dialog and print so that a file output gets
 * a fresh name while the printer keeps its earlier one. Dialogs go through DialogService: a cancel
 * sets Shell.ErrorFlag and returns, a rejected result goes to ReportFailure. The file dialogs
 * write the chosen name back into the caller's string.
 */
#include "shell/output_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "config/settings.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/misc_text.h"

QPrinter& ProgramPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    // The flag makes the set-up run on the first call only; later calls return the same printer
    // with whatever the dialogs have changed in it.
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        // With no printer installed, output goes to a PDF file in the user data folder, or in the
        // current directory when that setting is empty.
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QDir(Settings.UserDataDirectory.isEmpty()
                                               ? QDir::currentPath()
                                               : Settings.UserDataDirectory)
                                          .filePath("vellograph-print.pdf"));
        }
    }
    return printer;
}

QString UnusedFileName(const QString& path) {
    if (!QFileInfo::exists(path)) return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QString stem = info.dir().filePath(info.completeBaseName());
    // Numbers start at 2 and count up to the first free name: "out.pdf" taken gives "out-2.pdf",
    // then "out-3.pdf"; only the last suffix moves, so "a.tar.gz" gives "a.tar-2.gz", and a name
    // without a suffix gets no dot.
    for (int n = 2;; ++n) {
        const QString numbered = stem + "-" + QString::number(n) + suffix;
        if (!QFileInfo::exists(numbered)) return numbered;
    }
}

PrintFileForOneJob::PrintFileForOneJob(QPrinter& printer)
    : printer_(printer), kept_(printer.outputFileName()) {
    // A printer printing on paper has no file name, so nothing is proposed and proposed_ stays
    // empty.
    if (!kept_.isEmpty()) {
        proposed_ = UnusedFileName(kept_);
        printer_.setOutputFileName(proposed_);
    }
}

PrintFileForOneJob::~PrintFileForOneJob() {
    const QString chosen = printer_.outputFileName();
    // A dialog that left the proposal, or cleared the name, hands the kept name back, so the next
    // job proposes the next free number; a name the user typed stays on the printer.
    printer_.setOutputFileName(chosen.isEmpty() || chosen == proposed_ ? kept_ : chosen);
}

QString PrintFileForOneJob::path() const { return printer_.outputFileName(); }

void IOPrintLog() {
    RunProcedure("IOPrintLog", [&] {
        QPlainTextEdit* window = LogWindow();
        if (!window || window->document()->isEmpty()) {
            ReportFailure("IOPrintLog", "No text in log window to print");
            return;
        }
        // Whether text is selected is read before the dialog, and it chooses the dialog's options.
        const bool selection = window->textCursor().hasSelection();
        PrinterDialogRequest request;
        request.options = selection ? 265 : 264;
        QPrinter& printer = ProgramPrinter();
        // Made before the dialog so the dialog shows the proposed name; destroyed when the lambda
        // ends, after a cancel too.
        const PrintFileForOneJob file(printer);
        if (!DialogService::instance().printerDialog(printer, request)) {
            Shell.ErrorFlag = true;
            return;
        }
        SetHourglassPointer();
        // Restores the pointer whenever the lambda leaves, also when printing throws.
        struct RestorePointer {
            ~RestorePointer() { SetDefaultPointer(); }
        } restore;
        // A selection is printed alone only when the user picked a range other than all pages; it
        // is copied into a separate document that takes the log window's default font.
        if (selection && printer.printRange() != QPrinter::AllPages) {
            QTextDocument part;
            part.setDefaultFont(window->document()->defaultFont());
            QTextCursor(&part).insertFragment(window->textCursor().selection());
            part.print(&printer);
        } else {
            window->document()->print(&printer);
        }
        // path() reads the printer's file name as the dialog left it; it is empty when printing on
        // paper, and then nothing is logged.
        if (!file.path().isEmpty()) IOWriteLog("Log printed to the file " + file.path());
    });
}

void IOPrintSetup() {
    RunProcedure("IOPrintSetup", [&] {
        PrinterDialogRequest request;
        request.options = 64;
        request.setupOnly = true;
        if (!DialogService::instance().printerDialog(ProgramPrinter(), request))
            Shell.ErrorFlag = true;
    });
}

void IOLogFont() {
    RunProcedure("IOLogFont", [&] {
        const FontChoice preset{Log.LogWindowFontName,      Log.LogWindowFontSize,
                                Log.LogWindowFontBold,      Log.LogWindowFontItalic,
                                Log.LogWindowFontUnderline, Log.LogWindowFontStrikethru};
        const std::optional<FontChoice> chosen = DialogService::instance().fontDialog(preset);
        if (!chosen) {
            Shell.ErrorFlag = true;
            return;
        }
        // An empty name keeps the current font name; every other field takes the dialog's value.
        if (!chosen->name.isEmpty()) Log.LogWindowFontName = chosen->name;
        Log.LogWindowFontSize = static_cast<int16_t>(chosen->size);
        Log.LogWindowFontBold = chosen->bold;
        Log.LogWindowFontItalic = chosen->italic;
        Log.LogWindowFontUnderline = chosen->underline;
        Log.LogWindowFontStrikethru = chosen->strikethru;
        IODumpLogFont();
    });
}

void IOGetFileName(int mode, const QString& type, QString& fileName) {
    RunProcedure("IOGetFileName", [&] {
        // The type is compared in upper case, so "dat" works too; an empty fileName gets a default
        // before the dialog opens.
        const QString kind = type.toUpper();
        FileDialogRequest request;
        if (kind == "DAT") {
            request.filter = "ASCII Data Files (*.DAT)|*.DAT|All Files (*.*)|*.*|";
            if (fileName.isEmpty()) fileName = "untitled.dat";
            request.title =
                mode == 2 ? "Open File To Read ASCII Data From" : "Open File To Save ASCII Data To";
        } else if (kind == "OUT") {
            request.filter = "Quorra Output Files (*.OUT)|*.OUT|All Files (*.*)|*.*|";
            if (fileName.isEmpty()) fileName = "untitled.out";
            request.title = mode == 2 ? "Open File To Input Quorra Data From"
                                      : "Open File To Output Quorra Data To";
        } else {
            // Thrown inside the lambda, so RunProcedure ends the service before any dialog
            // appears.
            throw RuntimeFailure("Unknown file type " + type);
        }
        request.options = mode == 0 ? 34820 : mode == 1 ? 34822 : 4100;
        request.save = mode != 2;
        request.initialDirectory = Settings.UserDataDirectory;
        request.defaultExtension = kind;
        request.fileName = fileName;
        const std::optional<FileDialogResult> result =
            DialogService::instance().fileDialog(request);
        if (!result) {
            Shell.ErrorFlag = true;
            return;
        }
        // The caller's name is replaced before the extension check, so it holds the chosen name
        // even when a failure is reported.
        fileName = result->fileName;
        if (result->resultOptions & 1024) {
            ReportFailure("IOGetFileName",
                          "Missing or wrong ." + kind + " extension in data file name");
            return;
        }
        // Only the save modes go through MiscCheckName; when it sets ErrorFlag the service ends
        // there.
        if (mode == 0 || mode == 1) {
            MiscCheckName(0, fileName);
            if (Shell.ErrorFlag) return;
        }
        // Mode 1 removes a file already at the chosen name; a removal that fails throws.
        if (mode == 1 && QFileInfo::exists(fileName) && !QFile::remove(fileName))
            throw RuntimeFailure("Could not delete the old file " + fileName);
    });
}

void IOGetMDBFileName(int kind, QString& fileName) {
    RunProcedure("IOGetMDBFileName", [&] {
        (void)kind;  // only the position databases are chosen here
        FileDialogRequest request;
        request.filter = "*.MDB (*.MDB)|*.MDB|All Files (*.*)|*.*|";
        request.options = 36868;
        request.initialDirectory = Settings.UserDataDirectory;
        request.title = "Open Old Quorra Database File";
        request.defaultExtension = "MDB";
        // With no name the dialog opens on the "*.mdb" pattern.
        request.fileName = fileName.isEmpty() ? QStringLiteral("*.mdb") : fileName;
        const std::optional<FileDialogResult> result =
            DialogService::instance().fileDialog(request);
        if (!result) {
            Shell.ErrorFlag = true;
            return;
        }
        fileName = result->fileName;
        // The chosen file's folder becomes the user data folder before the extension check, so it
        // changes even when the name is then rejected.
        Settings.UserDataDirectory = MiscGetPathOnly2(fileName);
        if (result->resultOptions & 1024)
            ReportFailure("IOGetMDBFileName",
                          "Missing or wrong .MDB extension on database file name");
    });
}
