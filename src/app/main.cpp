// vellograph: the x-ray intensity recording program.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/command_line.h"
#include "app/startup_wiring.h"

namespace {

// Two notes of Qt's own that mean nothing to a user: the offscreen platform
// cannot pass size hints, and a session without a runtime folder gets one.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && (text.startsWith("This plugin does not support") ||
                                 text.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietPlatformNotes);
    QApplication app(argc, argv);
    QApplication::setApplicationName("vellograph");
    QApplication::setApplicationVersion(VELLOGRAPH_VERSION);

    const CommandLine cl = ParseCommandLine(QApplication::arguments());
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "vellograph: %s\n\n%s", qPrintable(cl.error),
                     qPrintable(CommandLineUsage()));
        return 2;
    }
    if (cl.showHelp) {
        std::printf("%s", qPrintable(CommandLineUsage()));
        return 0;
    }
    if (cl.showVersion) {
        std::printf("vellograph %s\n", VELLOGRAPH_VERSION);
        return 0;
    }
    return RunProgram(cl);
}
