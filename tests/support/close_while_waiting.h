#pragma once
// Presses the main window's close box while an instrument operation waits
// for its device, as a person ends the program in the middle of a slow
// reply, and records the order in which things then happen.

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "pump.h"
#include "realtime/realtime.h"
#include "shell/form_main.h"
#include "shell/shell_state.h"
#include "test_support.h"

struct CloseWhileWaiting {
    // "close box", "operation ended", "stop chart", "stop move", "close"
    // ("close (busy)" when a driver call was still under way)
    QStringList order;
    bool windowGone = false;
    qint64 milliseconds = 0;
};

// Runs `operation` (an instrument operation that waits) with a chart and a
// move running; the close box is pressed 50 ms into its wait.
inline CloseWhileWaiting PressCloseBoxWhileWaiting(const QString& lockPath,
                                                   const std::function<void()>& operation) {
    CloseWhileWaiting result;
    MainWindowLinks links;
    links.RealTimeCloseInterface = [&] {
        result.order << (Shell.HardwareBusy ? "close (busy)" : "close");
        RealTimeCloseInterface();
    };
    links.ChartStopChart = [&] {
        result.order << "stop chart";
        Shell.ChartAcquisitionRunning = false;
    };
    links.MoveStop = [&] {
        result.order << "stop move";
        Shell.MoveInProgress = false;
    };
    FormMAIN main(links);
    if (!main.FormLoad(lockPath)) return result;
    main.FormActivate();
    Shell.ChartAcquisitionRunning = true;
    Shell.MoveInProgress = true;
    QTimer::singleShot(50, &main, [&] {
        result.order << "close box";
        PressCloseBox(main);
    });
    QElapsedTimer real;
    real.start();
    operation();
    result.order << "operation ended";
    result.windowGone = PumpUntil([&] { return !main.isVisible(); }, 8000);
    result.milliseconds = real.elapsed();
    return result;
}
