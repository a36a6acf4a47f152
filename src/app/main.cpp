// vellograph: the x-ray intensity recording program.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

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

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    // the command line first: answering it needs no display
    CommandLine cl = ParseCommandLine(argc, argv);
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
    // a run with no one at the screen (over ssh, from cron) needs no display;
    // with no screen at all, no one could answer a message box either
    if (RunsUnattended(cl) && !HasDisplay()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        cl.nonInteractive = true;
    }

    qInstallMessageHandler(QuietPlatformNotes);
    QApplication app(argc, argv);
    QApplication::setApplicationName("vellograph");
    QApplication::setApplicationVersion(VELLOGRAPH_VERSION);
    // offscreen by the caller's choice is no screen either: an unattended
    // run's message box would wait there for ever, where nobody sees it
    if (RunsUnattended(cl) && QGuiApplication::platformName() == "offscreen")
        cl.nonInteractive = true;
    return RunProgram(cl);
}
