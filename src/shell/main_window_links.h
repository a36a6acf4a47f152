#pragma once
// What the main window calls in the other subsystems: the start-up steps, the
// steps of its timers and the windows its menus open. The program fills these
// in when it starts (src/app/startup_wiring.cpp); a link left empty does
// nothing, and tests put their own in to make a step fail or count calls.

#include <QString>
#include <functional>

struct MainWindowLinks {
    // start-up, in this order
    std::function<void()> InitFiles;
    std::function<void()> InitINI;
    std::function<void()> InitData;
    std::function<void()> RecalbLoadCrystalMotorPositions;
    std::function<void()> RealTimeInitInterface;
    std::function<void()> RealTimeSetDefaultState;
    std::function<void()> ChartUpdateForm;
    std::function<void()> ShowChartWindow;

    // real-time tick
    std::function<void()> MoveDoMove;
    std::function<void()> MoveStop;
    std::function<void()> ChartDoChart;
    std::function<void()> ChartStopChart;

    // process tick: is process flag `flag` equal to `value`? (a failed read answers no)
    std::function<bool(int flag, int value)> RealtimeProcessFlagsGet;

    // closing
    std::function<void()> RealTimeCloseInterface;

    // menus
    std::function<void()> ShowStripChart;
    std::function<void()> ShowRateMeter;
    std::function<void()> ShowMoveWindow;

    // ends the program at once with this exit code (start-up failures)
    std::function<void(int exitCode)> EndProgram;
};
