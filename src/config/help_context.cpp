/*
 * Reads a window's help context number from the help-context file in the program folder, found
 * case-insensitively. The main window's number is read first and becomes the fallback for the
 * window's own key. HelpContextNumber turns any value outside 16 bits into a run-time failure
 * thrown inside the RunProcedure call.
 */
#include "config/help_context.h"

#include <limits>

#include "config/file_lookup.h"
#include "config/profile_reader.h"
#include "config/settings.h"
#include "shell/failure.h"

namespace {

int16_t HelpContextNumber(long long value, const QString& key, const QString& path) {
    // For example, 40000 is above 32767 and is refused rather than wrapped to a negative number.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        throw RuntimeFailure("Help context number " + QString::number(value) + " of " + key +
                             " in " + path + " does not fit a 16-bit number");
    return static_cast<int16_t>(value);
}

}  // namespace

int16_t IOGetHelpContextID(const QString& windowName) {
    // Stays 1 when no file is found, because the lambda returns before touching it.
    int16_t result = 1;
    RunProcedure("IOGetHelpContextID", [&] {
        const QString path = FindFileInFolder(Settings.ApplicationDirectory, HelpContextFileName);
        if (path.isEmpty()) return;
        const ProfileFile file = ProfileFile::load(path);
        const QString& section = Settings.ExecutableName;
        const QString mainWindow = QStringLiteral("FormMAIN");
        const int16_t base =
            HelpContextNumber(file.readInt(section, mainWindow, 1), mainWindow, path);
        // Set before the window's key is read, so a failure on that key still leaves the main
        // window's number in the result.
        result = base;
        if (!windowName.isEmpty())
            result = HelpContextNumber(file.readInt(section, windowName, base), windowName, path);
    });
    return result;
}
