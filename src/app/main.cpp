// vellograph: the x-ray intensity recording program.

#include <xcb/xcb.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/program_folder.h"
#include "app/startup_wiring.h"
#include "shell/log.h"

namespace {

enum class DisplayState { Reached, NotSet, NotAnswering };

// Where the windows would go: the platform the caller chose (QT_QPA_PLATFORM),
// a Wayland session, or an X display that answers. A DISPLAY that names a
// display that has gone (an ssh login's forwarding, an ended desktop) is no
// display: Qt would end the program with an abort and advice to reinstall.
DisplayState FindDisplay() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return DisplayState::Reached;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return DisplayState::NotSet;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers ? DisplayState::Reached : DisplayState::NotAnswering;
}

}  // namespace

int main(int argc, char** argv) {
    // a file that reaches the size limit (ulimit -f) is a write that fails,
    // with its reason, not the end of the program
    std::signal(SIGXFSZ, SIG_IGN);
    // the command line first: answering it needs no display
    CommandLine cl = ParseCommandLine(argc, argv);
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "vellograph: %s (see vellograph --help)\n", qPrintable(cl.error));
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
    DisplayState display = FindDisplay();
    if (RunsUnattended(cl) && display != DisplayState::Reached) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        display = DisplayState::Reached;
        cl.nonInteractive = true;
    }
    // a folder named on the command line that is not there is the first thing wrong
    if (!cl.programDirectory.isEmpty()) {
        const ProgramFolderChoice named = ChooseProgramFolder(cl.programDirectory);
        if (!named.error.isEmpty()) {
            std::fprintf(stderr, "vellograph: %s\n", qPrintable(named.error));
            return 2;
        }
    }
    // the windows need a display: say so rather than let the platform abort
    if (display != DisplayState::Reached) {
        const QString why =
            display == DisplayState::NotSet
                ? QString("there is no display to show the windows on (DISPLAY and "
                          "WAYLAND_DISPLAY are not set)")
                : "the display " + qEnvironmentVariable("DISPLAY") +
                      " (DISPLAY) does not answer, so the windows cannot be shown";
        std::fprintf(stderr,
                     "vellograph: %s. Start it on the desktop, or run it without windows with "
                     "--non-interactive, --record or --move (see vellograph --help)\n",
                     qPrintable(why));
        return 2;
    }
    const ProgramFolderChoice folder = ChooseProgramFolder(cl.programDirectory);
    if (!folder.error.isEmpty()) {
        std::fprintf(stderr, "vellograph: %s\n", qPrintable(folder.error));
        return 2;
    }
    cl.programDirectory = folder.folder;
    cl.preparedNote = folder.prepared;
    if (!folder.prepared.isEmpty()) std::printf("vellograph: %s\n", qPrintable(folder.prepared));
    std::fflush(stdout);

    // Qt's own messages: on the terminal until the program runs, then in the debug log
    InstallQtMessageRouting();
    QApplication app(argc, argv);
    QApplication::setApplicationName("vellograph");
    QApplication::setApplicationVersion(VELLOGRAPH_VERSION);
    // offscreen by the caller's choice is no screen either: an unattended
    // run's message box would wait there for ever, where nobody sees it
    if (RunsUnattended(cl) && QGuiApplication::platformName() == "offscreen")
        cl.nonInteractive = true;
    return RunProgram(cl);
}
