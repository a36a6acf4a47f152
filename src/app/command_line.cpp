/*
 * Turns the program's arguments into a CommandLine and stops at the first error, so error holds a
 * single message. Each option is matched by name. A value is taken from the next argument, or, for
 * --program-dir and --move, from after the "=". Once all arguments are read, --record and --export
 * are checked as a pair. The other functions wrap the parser for argv, tell whether a run needs no
 * one at the screen, and give the help text.
 */
#include "app/command_line.h"

#include "motion/move_list.h"

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine cl;
    // The loop starts at 1 to skip the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // This takes the next argument and moves i past it. At the end of the list it sets the
        // error and returns an empty value, and the check at the end of the loop then stops
        // parsing.
        auto value = [&](const QString& option) -> QString {
            if (i + 1 >= arguments.size()) {
                cl.error = option + " needs a value";
                return {};
            }
            return arguments[++i];
        };
        if (a == "--program-dir") {
            cl.programDirectory = value(a);
        } else if (a.startsWith("--program-dir=")) {
            // "--program-dir=" is 14 characters long, so "--program-dir=/x" gives "/x".
            cl.programDirectory = a.mid(14);
        } else if (a == "--non-interactive") {
            cl.nonInteractive = true;
        } else if (a == "--record") {
            const QString n = value(a);
            bool ok = false;
            cl.recordPoints = n.toInt(&ok);
            // An error from value() is kept as it is; otherwise both "abc" and "0" are refused.
            if (cl.error.isEmpty() && (!ok || cl.recordPoints < 1))
                cl.error =
                    "--record needs a whole number of points of at least 1, not \"" + n + "\"";
        } else if (a == "--move" || a.startsWith("--move=")) {
            // "--move=" is 7 characters long, so the list is what follows it.
            cl.moveList = a == "--move" ? value(a) : a.mid(7);
            if (cl.error.isEmpty()) {
                // The list is parsed only to check it; cl keeps the text.
                const MoveList parsed = ParseMoveList(cl.moveList);
                if (!parsed.error.isEmpty()) cl.error = "--move: " + parsed.error;
            }
        } else if (a == "--export") {
            cl.exportFile = value(a);
        } else if (a == "--version") {
            cl.showVersion = true;
        } else if (a == "--help" || a == "-h") {
            cl.showHelp = true;
        } else {
            cl.error = "unknown argument \"" + a + "\"";
        }
        if (!cl.error.isEmpty()) return cl;
    }
    // These run only when every argument parsed, so a --record without --export, or the reverse,
    // is the only error reported.
    if (cl.recordPoints > 0 && cl.exportFile.isEmpty()) cl.error = "--record needs --export FILE";
    if (cl.recordPoints == 0 && !cl.exportFile.isEmpty()) cl.error = "--export needs --record N";
    return cl;
}

CommandLine ParseCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return ParseCommandLine(arguments);
}

bool RunsUnattended(const CommandLine& commandLine) {
    // Any one of these means the run needs no one at the screen.
    return commandLine.nonInteractive || commandLine.recordPoints > 0 ||
           !commandLine.moveList.isEmpty();
}

QString CommandLineUsage() {
    return QStringLiteral(
        "Usage: vellograph [--program-dir DIR] [--non-interactive] [--move LIST]\n"
        "                  [--record N --export FILE] [--version] [--help]\n"
        "\n"
        "Vellograph records x-ray intensities of an electron microprobe.\n"
        "\n"
        "  --program-dir DIR   the program folder holding TARNIVEX.INI and the data files\n"
        "                      (default: $VELLOGRAPH_HOME, else ~/.local/share/vellograph,\n"
        "                      prepared from the demo folder on the first start)\n"
        "  --non-interactive   no one at the screen: messages go to standard error and\n"
        "                      questions take their default answer\n"
        "  --move LIST         first move the motors, e.g. 2=Fe:Ka:LIF,X=12.5; without\n"
        "                      --record the program exits once they have arrived\n"
        "  --record N          record N points on every ticked scaler, then exit\n"
        "  --export FILE       with --record: the file the recorded points are written to\n"
        "  --version           print the version and exit\n"
        "  --help              print this help and exit\n"
        "\n"
        "Motors in --move LIST are numbered as in MOTORS.DAT: the tunable spectrometers\n"
        "first (1, 2, ...), then the stage axes X, Y, Z and W, which may also be given\n"
        "by their letter. A target is a position, or Element:Line[:Crystal] for a\n"
        "spectrometer (2=Fe:Ka:LIF).\n"
        "\n"
        "Exit codes: 0 done, 1 the start-up or the run failed, 2 a wrong command line,\n"
        "no program folder, or no display for the windows.\n");
}
