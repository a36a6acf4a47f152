/*
 * Puts a simulated or a dlopen-loaded implementation behind each vendor library that the
 * configured interface needs. kKeys lists each library's key, its message text, an accessor for
 * its setting and a test of whether the settings need it. kBindings pairs the same keys with
 * installers for the simulation and for a loaded library. InitLibraries walks kKeys in order and
 * calls BindLibrary on each needed entry, stopping once ErrorFlag is set. BindLibrary installs the
 * simulation for "simulated". Otherwise it resolves the path, loads the file and binds its calls,
 * reporting an empty value, a load error or missing calls.
 */
#include "interfaces/libraries/vendor_libraries.h"

#include <QDir>
#include <memory>

#include "config/settings.h"
#include "interfaces/boards/board_libraries.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/boards/shared_board_libraries.h"
#include "interfaces/boards/simulated_counter_timer.h"
#include "interfaces/boards/simulated_pha.h"
#include "interfaces/dcx/shared_mcapi.h"
#include "interfaces/dcx/simulated_mcapi.h"
#include "interfaces/edax_stage/simulated_stgctl.h"
#include "interfaces/edax_stage/stgctl_library.h"
#include "interfaces/elionix/eliwds_library.h"
#include "interfaces/elionix/simulated_eliwds.h"
#include "interfaces/libraries/shared_library.h"
#include "interfaces/sx50/shared_sx50_library.h"
#include "interfaces/sx50/sx50_simulation.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"

namespace {

// Values of Settings.InterfaceType that the needed() tests compare against.
constexpr int kDcx = 1;
constexpr int kSX50 = 6;
constexpr int kElionix = 8;

// Compared without regard to case, so "Simulated" also selects the simulation.
const QString kSimulated = QStringLiteral("simulated");

// True only for interface kDcx when a fixed or tunable spectrometer is configured or
// CounterTimerbeamChannel is positive. The counter-timer and PHA tests build on this.
bool DcxCountsOnBoards() {
    const ConfigSettings& s = Settings;
    return s.InterfaceType == kDcx &&
           (s.NumberOfFixedSpecs + s.NumberOfTunableSpecs > 0 || s.CounterTimerbeamChannel > 0);
}

struct VendorLibraryKey {
    const char* key;   // "CounterTimer": the key in [Libraries] and the setting's name
    const char* what;  // "the counter-timer board (DCC20Z32)", for messages
    // Returns the address of the Settings string, so BindLibrary reads the value current at
    // InitLibraries time.
    QString* (*setting)();
    bool (*needed)();  // by the configured interface, from the settings read
};

// The keys, in the order of the section.
const VendorLibraryKey kKeys[] = {
    {"CounterTimer", "the counter-timer board (DCC20Z32)", [] { return &Settings.CounterTimer; },
     [] {
         // interfaces 2 to 8 by their rule; the motion controllers count on it
         // unless CounterTimerType names another counter
         return CounterTimerUsedByInterface(Settings.InterfaceType) ||
                (DcxCountsOnBoards() && Settings.CounterTimerType == 0);
     }},
    {"PHA", "the PHA boards (PHA_32)", [] { return &Settings.PHA; },
     [] {
         // Needed only under the DCX condition above, and only when either PHA flag is set.
         return DcxCountsOnBoards() && (Settings.PHAHardwarePresent || Settings.PHAGainBiasPresent);
     }},
    {"MotionController", "the DCX motion controllers (mcapi32)",
     [] { return &Settings.MotionController; },
     [] {
         return Settings.InterfaceType == kDcx &&
                Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors > 0;
     }},
    {"SX50", "the Cameca SX50 (sx50_32)", [] { return &Settings.SX50; },
     [] { return Settings.InterfaceType == kSX50; }},
    {"Elionix", "the Elionix spectrometer (eliwds)", [] { return &Settings.Elionix; },
     [] { return Settings.InterfaceType == kElionix; }},
    {"EdaxStage", "the EDAX stage (stgctl32)", [] { return &Settings.EdaxStage; },
     [] { return Settings.InterfaceType == kElionix && Settings.EdaxStagePresent; }},
};

// How one library is put in place: its simulation, or its calls over a
// loaded shared library (false with the calls it lacks). A library whose
// driver is not part of the program yet has neither.
struct Binding {
    // Matched by BindingOf against VendorLibraryKey::key with qstrcmp, so it must be spelled
    // exactly as in kKeys.
    const char* key;
    void (*simulated)();
    // Each installer returns true only when `missing` stayed empty.
    bool (*shared)(std::shared_ptr<SharedLibrary> library, QStringList& missing);
};

const Binding kBindings[] = {
    {"CounterTimer",
     [] { UseCounterTimerLibrary(std::make_unique<SimulatedCounterTimer>(ProgramClockSeconds)); },
     [](std::shared_ptr<SharedLibrary> library, QStringList& missing) {
         // The calls are put in place only if a non-null object came back. Success is still judged
         // by `missing`, whose names the failure message lists.
         auto calls = SharedCounterTimerLibrary(std::move(library), missing);
         if (calls) UseCounterTimerLibrary(std::move(calls));
         return missing.isEmpty();
     }},
    {"PHA", [] { UsePhaLibrary(std::make_unique<SimulatedPha>(ProgramClockSeconds)); },
     [](std::shared_ptr<SharedLibrary> library, QStringList& missing) {
         auto calls = SharedPhaLibrary(std::move(library), missing);
         if (calls) UsePhaLibrary(std::move(calls));
         return missing.isEmpty();
     }},
    {"MotionController",
     [] { UseMotionControllerLibrary(std::make_unique<SimulatedMcapi>(ProgramClockSeconds)); },
     [](std::shared_ptr<SharedLibrary> library, QStringList& missing) {
         auto calls = SharedMcapiLibrary(std::move(library), missing);
         if (calls) UseMotionControllerLibrary(std::move(calls));
         return missing.isEmpty();
     }},
    {"SX50", [] { UseSX50Library(MakeSimulatedSX50(ProgramClockSeconds)); },
     [](std::shared_ptr<SharedLibrary> library, QStringList& missing) {
         auto calls = SharedSX50Library(std::move(library), missing);
         if (calls) UseSX50Library(std::move(calls));
         return missing.isEmpty();
     }},
    {"Elionix", [] { UseEliwdsLibrary(std::make_unique<SimulatedEliwds>(ProgramClockSeconds)); },
     [](std::shared_ptr<SharedLibrary> library, QStringList& missing) {
         auto calls = SharedEliwdsLibrary(std::move(library), missing);
         if (calls) UseEliwdsLibrary(std::move(calls));
         return missing.isEmpty();
     }},
    {"EdaxStage",
     [] { UseStgctlLibrary(std::make_unique<SimulatedStgctl>(ProgramClockSeconds)); },
     [](std::shared_ptr<SharedLibrary> library, QStringList& missing) {
         auto calls = SharedStgctlLibrary(std::move(library), missing);
         if (calls) UseStgctlLibrary(std::move(calls));
         return missing.isEmpty();
     }},
};

// A linear search over kBindings; null when no entry has the key.
const Binding* BindingOf(const char* key) {
    for (const Binding& binding : kBindings)
        if (qstrcmp(binding.key, key) == 0) return &binding;
    return nullptr;
}

// The file a configured value names: a path without a folder is the program
// folder's, never a search of the system's library folders.
QString LibraryFile(const QString& value) {
    if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    // The value is joined to ApplicationDirectory as text, with no separator inserted here.
    // cleanPath then removes "." and ".." segments and doubled separators.
    return QDir::cleanPath(Settings.ApplicationDirectory + value);
}

void BindLibrary(const VendorLibraryKey& entry) {
    // Every message from this step carries this title, matching the procedure InitLibraries runs.
    constexpr const char* kProcedure = "InitLibraries";
    const QString key = QString::fromLatin1(entry.key);
    // Trimmed, so a value of only spaces counts as not configured.
    const QString value = entry.setting()->trimmed();
    if (value.isEmpty())
        return ReportFailure(kProcedure, "No library is configured for " +
                                             QString::fromLatin1(entry.what) + ": set " + key +
                                             " in [Libraries] of " + Settings.IniFileName +
                                             " to the path of its library, or to simulated "
                                             "to work without the instrument");
    const Binding* binding = BindingOf(entry.key);
    // A simulated library is logged even when no binding exists, in which case nothing is
    // installed.
    if (value.compare(kSimulated, Qt::CaseInsensitive) == 0) {
        if (binding) binding->simulated();
        IOWriteLog("Library for " + QString::fromLatin1(entry.what) + ": simulated (" + key +
                   " in [Libraries])\r\n");
        return;
    }
    if (!binding) return;  // its driver is not part of this program yet
    const QString file = LibraryFile(value);
    const QString given =
        "The library " + file + " given for " + key + " in [Libraries] of " + Settings.IniFileName;
    QString error;
    // A load failure returns null with `error` set from dlerror.
    std::shared_ptr<SharedLibrary> library = SharedLibrary::load(file, error);
    if (!library) return ReportFailure(kProcedure, given + " cannot be loaded: " + error);
    QStringList missing;
    // The installer receives the library, so the loaded file stays open as long as the installed
    // calls hold it.
    if (!binding->shared(std::move(library), missing))
        return ReportFailure(kProcedure, given + " does not export " + missing.join(", "));
    // Logged only after every call was found and the calls were put in place.
    IOWriteLog("Library for " + QString::fromLatin1(entry.what) + ": " + file + "\r\n");
}

}  // namespace

// Keys come back in kKeys order, holding only those whose needed() is true now.
QStringList VendorLibrariesNeeded() {
    QStringList keys;
    for (const VendorLibraryKey& entry : kKeys)
        if (entry.needed()) keys << QString::fromLatin1(entry.key);
    return keys;
}

void InitLibraries() {
    RunProcedure("InitLibraries", [] {
        for (const VendorLibraryKey& entry : kKeys) {
            if (!entry.needed()) continue;
            BindLibrary(entry);
            // Stops at the first failure: libraries after it in kKeys are not bound.
            if (Shell.ErrorFlag) return;
        }
    });
}

void UseSimulatedLibraries() {
    // Installs every simulation whether or not the settings need it.
    for (const Binding& binding : kBindings) binding.simulated();
}

double ProgramClockSeconds() { return Clock::now(); }

void NoLibraryInPlace(const char* key) {
    // The message names the key of [Libraries] passed in, such as "MotionController".
    throw RuntimeFailure(QStringLiteral("No library is in place for ") + key + " in [Libraries]");
}
