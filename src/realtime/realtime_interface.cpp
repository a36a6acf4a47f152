/*
 * Opens and closes the configured instrument interface and sets the state the instrument starts
 * from. The calls go in order: RealTimeInitInterface clears the count state, shows the status
 * window, checks the driver against the configuration, opens the configured driver and any
 * separate stage driver, and waits for readiness. RealTimeSetDefaultState then reads all positions
 * and crystals and sends the PHA, detector, filament standby and beam defaults, and
 * RealTimeCloseInterface comes last. The status window is shared through StatusAutoWindow:
 * RealTimeInitStatus shows or hides it, and some failure paths hide it before returning. Every
 * step checks Shell.ErrorFlag and ends at the first failure.
 */
#include "realtime/realtime_interface.h"

#include <QLabel>

#include "config/password.h"
#include "realtime/dispatch.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime_beam.h"
#include "realtime/realtime_detector.h"
#include "realtime/realtime_motion.h"
#include "shell/bounded_wait.h"
#include "shell/clock.h"
#include "shell/status_auto.h"

using namespace realtime;

namespace {

// The rlogin interface logs in with a password; when the configuration file
// leaves it blank the user is asked for it. False when the start must end.
bool EnsureRloginPassword() {
    // PasswordLoad is given the chance to fill the password, and the password is tested again
    // afterwards, so a still-blank answer ends the start with a message.
    if (!Settings.Rlogin_Password.trimmed().isEmpty()) return true;
    PasswordLoad(Settings.Rlogin_Password);
    if (Shell.ErrorFlag) return false;
    if (!Settings.Rlogin_Password.trimmed().isEmpty()) return true;
    ReportFailure("RealTimeInitInterface",
                  "Rlogin IP Password (Rlogin interface) is blank as entered or as specified in " +
                      Settings.IniFileName);
    return false;
}

void ShowStatusText(const QString& text) {
    FormSTATUSAUTO& status = StatusAutoWindow();
    status.Label1->clear();
    status.show();
    status.Label1->setText(text);
}

// The name of option `index` of a scaler's table row, blank for an index
// outside the row (a detector option the instrument does not have).
// A driver that finishes opening in link events after its InitInterface
// returned (logins, a first prompt) is waited for here, at most its
// ReadinessTimeout and cancellable, so that the default state is set on an
// interface that can take it. False with ErrorFlag set when it never got
// ready; a driver that reports Failed has shown its own message.
bool AwaitDriverReadiness(const InterfaceDriver& driver) {
    if (!driver.Readiness) return true;
    DriverReadiness state = DriverReadiness::Opening;
    // WaitBounded polls the lambda until it returns true or ReadinessTimeout passes; `state` keeps
    // the driver's last answer, so a Done end can still carry a Failed report.
    const WaitEnd end = WaitBounded(
        [&] {
            state = driver.Readiness();
            return state != DriverReadiness::Opening;
        },
        driver.ReadinessTimeout);
    switch (end) {
        case WaitEnd::Done:
            // A Done end with any state other than Ready falls through to the shared error exit
            // below.
            if (state == DriverReadiness::Ready) return true;
            break;
        case WaitEnd::TimedOut:
            ReportFailure("RealTimeInitInterface",
                          WaitTimeoutText("Opening the " + InterfaceTypeLabel(Settings.InterfaceType) +
                                              " interface",
                                          driver.ReadinessTimeout));
            break;
        case WaitEnd::Cancelled:
            StatusAutoWindow().hide();
            break;
        case WaitEnd::Failed:
            break;
    }
    // Every end except Done with Ready comes here, so the caller sees ErrorFlag set whether the
    // wait timed out, was cancelled or the driver failed.
    Shell.ErrorFlag = true;
    return false;
}

// What the driver declares it cannot drive is refused before it opens.
bool DriverTakesConfiguration(const InterfaceDriver& driver) {
    // Messages carry the driver's own procedure name and label when it gives them, and the generic
    // ones otherwise.
    const QString title = driver.OpenProcedure.isEmpty() ? QStringLiteral("RealTimeInitInterface")
                                                         : driver.OpenProcedure;
    const QString name = driver.Name.isEmpty() ? InterfaceTypeLabel(Settings.InterfaceType)
                                               : driver.Name;
    if (!driver.FixedSpectrometers && Settings.NumberOfFixedSpecs > 0) {
        ReportFailure(title, "The " + name + " interface does not support FIXED spectrometers");
        return false;
    }
    // Four stage motors means a W axis is configured.
    if (!driver.RotationAxis && Settings.NumberOfStageMotors == 4) {
        ReportFailure(title, "The " + name + " interface does not support a W (rotation) motor");
        return false;
    }
    return true;
}

template <class Row>
QString OptionName(const Row& names, int index) {
    // Indexes start at 1 and slot 0 is unused: a row of size 4 gives names for 1 to 3, and a
    // default of 0 or 4 gives a blank name.
    return index >= 1 && index < static_cast<int>(names.size()) ? names[index] : QString();
}

}  // namespace

void InitRealTime() {
    // Every count starts out finished, so a poll made before the first count answers at once.
    for (int i = 1; i <= MaxScalers; ++i) {
        RealTime.ScalerCounts[i] = 0.0f;
        RealTime.ScalerCountTimes[i] = 0.0f;
        RealTime.ScalerCountDone[i] = true;
    }
}

void RealTimeInitStatus(int16_t mode) {
    RunOperation("RealTimeInitStatus", OnFailure::LeaveBeam, [&] {
        switch (mode) {
            case 1: {
                ShowStatusText("Please wait while " + InterfaceTypeLabel(Settings.InterfaceType) +
                               " interface is initialized...");
                // The one-second pause leaves room for Cancel before the interface opens; a cancel
                // hides the window and sets ErrorFlag, so RealTimeInitInterface stops.
                MiscDelay(1.0, Clock::now());
                if (Shell.CancelRequested) {
                    StatusAutoWindow().hide();
                    Shell.ErrorFlag = true;
                }
                break;
            }
            case 2:
                StatusAutoWindow().hide();
                break;
            case 3:
                ShowStatusText("Setting default instrument state...");
                break;
            default:
                break;
        }
    });
}

void RealTimeInitInterface() {
    RunOperation("RealTimeInitInterface", OnFailure::LeaveBeam, [&] {
        // Only type 7 goes through the password check.
        if (Settings.InterfaceType == 7 && !EnsureRloginPassword()) return;

        // Count state is cleared before anything is opened, so it is reset even when the open
        // later fails.
        InitRealTime();
        RealTimeInitStatus(1);
        if (Shell.ErrorFlag) return;

        const InterfaceDriver& driver = ConfiguredDriver();
        // A type with no InitInterface entry cannot open; the status window is hidden before the
        // message.
        if (!driver.InitInterface) {
            StatusAutoWindow().hide();
            ReportFailure("RealTimeInitInterface",
                          "The " + InterfaceTypeLabel(Settings.InterfaceType) +
                              " interface (InterfaceType " +
                              QString::number(Settings.InterfaceType) +
                              ") is not available in this version of the program");
            return;
        }
        if (!DriverTakesConfiguration(driver)) return;
        driver.InitInterface();
        if (Shell.ErrorFlag) return;
        // A separate stage driver opens after the main one, and only when the main one opened
        // without error.
        if (const InterfaceDriver* stage = SeparateStageDriver(); stage && stage->InitInterface) {
            stage->InitInterface();
            if (Shell.ErrorFlag) return;
        }
        // Readiness is awaited only for the main driver, after both drivers have started opening.
        if (!AwaitDriverReadiness(driver)) return;

        RealTimeInitStatus(2);
    });
}

void RealTimeSetDefaultState() {
    RunOperation("RealTimeSetDefaultState", OnFailure::LeaveBeam, [&] {
        RealTimeInitStatus(3);
        if (Shell.ErrorFlag) return;

        DebugLog([] { return QStringLiteral("Reading current motor positions..."); });
        // Reads every motor position and each spectrometer's crystal into RealTime before any
        // default is sent.
        RealTimeGetAllPositions();
        if (Shell.ErrorFlag) return;

        DebugLog([] { return QStringLiteral("Setting PHA defaults..."); });
        for (int16_t scaler = 1; scaler <= ScalersInUse(); ++scaler) {
            // Mode 0 is sent for every scaler. Each call still goes through the PHA range check
            // and the voltage warning, so a bad default table stops the start.
            RealTimeSetPHAParameters(scaler, Tables.DefaultBaselines[scaler],
                                     Tables.DefaultWindows[scaler], Tables.DefaultGains[scaler],
                                     Tables.DefaultBiases[scaler], 0,
                                     Tables.DefaultDeadtimes[scaler]);
            if (Shell.ErrorFlag) return;
        }

        DebugLog([] { return QStringLiteral("Setting Detector defaults..."); });
        for (int16_t scaler = 1; scaler <= ScalersInUse(); ++scaler) {
            // Default indexes are turned into names by OptionName and looked up again by
            // RealTimeSetDetector; an option the instrument lacks gets a blank name, which is not
            // looked up.
            RealTimeSetDetector(
                scaler, OptionName(Tables.SlitSizeNames[scaler], Tables.DefaultSlitSizes[scaler]),
                OptionName(Tables.SlitPositionNames[scaler], Tables.DefaultSlitPositions[scaler]),
                OptionName(Tables.DetectorModeNames[scaler], Tables.DefaultDetectorModes[scaler]));
            if (Shell.ErrorFlag) return;
        }

        if (Settings.FilamentStandbyPresent) {
            DebugLog([] { return QStringLiteral("Turning off filament standby..."); });
            // Mode 2 turns standby off.
            RealTimeFilamentStandby(2);
            if (Shell.ErrorFlag) return;
        }

        // With the flag set the beam starts with Faraday mode 1, the mode that takes it off in the
        // PHA refusal; otherwise it starts with mode 2.
        if (Settings.DefaultBlankBeamFlag) {
            DebugLog([] {
                return QStringLiteral("Setting default faraday cup or beam blank state...");
            });
            RealTimeFaraday(1);
        } else {
            RealTimeFaraday(2);
        }
        if (Shell.ErrorFlag) return;

        RealTimeInitStatus(2);
    });
}

void RealTimeCloseInterface() {
    RunOperation("RealTimeCloseInterface", OnFailure::LeaveBeam, [&] {
        const InterfaceDriver& driver = ConfiguredDriver();
        // Each driver is closed when it has a CloseInterface entry; there is no ErrorFlag check
        // between the two closes.
        if (driver.CloseInterface)
            CallDriver(DriverOperation::CloseInterface, driver.CloseInterface);
        if (const InterfaceDriver* stage = SeparateStageDriver(); stage && stage->CloseInterface)
            CallDriver(DriverOperation::CloseInterface, stage->CloseInterface);
    });
}
