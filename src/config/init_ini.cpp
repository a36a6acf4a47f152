/*
 * Opens the file named by Settings.IniFileName and reads its sections into the settings in a fixed
 * order. A file that will not open is reported, and nothing is read.
 */
#include "config/init_ini.h"

#include "config/init_ini_rows.h"
#include "config/profile_reader.h"
#include "config/settings.h"
#include "shell/failure.h"

void InitINI() {
    RunProcedure("InitINI", [] {
        const QString& path = Settings.IniFileName;
        const ProfileFile file = ProfileFile::load(path);
        if (!file.isOpen()) {
            ReportFailure(QStringLiteral("InitINI"), "Unable to open file " + path);
            return;
        }
        ini::Reading reading(file, path);
        const ini::Section* sections[] = {
            &GeneralSection(),   &SoftwareSection(), &HardwareSection(), &ImageSection(),
            &FaradaySection(),   &CountingSection(), &PHASection(),      &PlotSection(),
            &StandardsSection(), &SerialSection(),   &LibrariesSection()};
        // The order matters. [Hardware] follows [General], whose PeakCenterMethod it may correct.
        // It also precedes [Faraday], whose current-factor default reads CounterTimerType.
        for (const ini::Section* section : sections) {
            reading.readSection(*section);
            if (Shell.ErrorFlag) return;
        }
    });
}
