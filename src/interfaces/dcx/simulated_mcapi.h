#pragma once
// The DCX motion controllers simulated: one or two boards of the PC-100 (1)
// or PCI-100 (8) type with up to eight modules each; axes that travel in
// steps at the speed of their motion record (or the velocity last set), an
// enable, an operating mode, and the status bits of the controller; the
// digital lines of each board, with the crystal flip of board 0: a strobe on
// line 11 sets the flip-busy inputs of the spectrometer its code (lines
// 12..16) names for the flip time. Every call is logged and can be scripted
// (ScriptedLibrary); the tests also set any bit, error, record or version
// here. The same simulation serves in the program ("simulated" in
// [Libraries]) and as a shared library with the C interface
// (simulated_mcapi_exports.cpp).

#include <array>
#include <limits>

#include "interfaces/dcx/mcapi_library.h"
#include "interfaces/libraries/scripted_library.h"

class SimulatedMcapi : public McapiLibrary, public ScriptedLibrary {
  public:
    static constexpr int MaxBoards = 2;
    static constexpr int MaxModules = 8;
    static constexpr int Lines = 16;
    // what the simulated controllers report when nobody set otherwise
    static constexpr int32_t DefaultVersion = 0x04030403;  // library 3.4, driver 3.4
    static constexpr double DefaultStepsPerSecond = 4000.0;

    explicit SimulatedMcapi(TimeModel::Source now);

    int16_t MCOpen(int16_t board, int16_t mode, const QString& name) override;
    int16_t MCClose(int16_t handle) override;
    int32_t MCGetVersion(int16_t handle) override;
    int16_t MCGetError(int16_t handle) override;
    int16_t MCGetConfiguration(int16_t handle, McConfigurationRecord& record) override;
    int16_t MCGetFilterConfig(int16_t handle, int16_t axis, McFilterRecord& record) override;
    int16_t MCSetFilterConfig(int16_t handle, int16_t axis, const McFilterRecord& record) override;
    int16_t MCGetMotionConfig(int16_t handle, int16_t axis, McMotionRecord& record) override;
    int16_t MCSetMotionConfig(int16_t handle, int16_t axis, const McMotionRecord& record) override;
    int16_t MCGetOperatingMode(int16_t handle, int16_t axis) override;
    void MCSetOperatingMode(int16_t handle, int16_t axis, int16_t master, int16_t mode) override;
    void MCEnableAxis(int16_t handle, int16_t axis, int16_t on) override;
    uint32_t MCGetStatus(int16_t handle, int16_t axis) override;
    int16_t MCConfigureDigitalIO(int16_t handle, int16_t line, int16_t mode) override;
    void MCEnableDigitalIO(int16_t handle, int16_t line, int16_t on) override;
    int16_t MCGetDigitalIO(int16_t handle, int16_t line) override;
    int16_t MCGetPositionEx(int16_t handle, int16_t axis, double& steps) override;
    int16_t MCGetTargetEx(int16_t handle, int16_t axis, double& steps) override;
    int16_t MCGetOptimalEx(int16_t handle, int16_t axis, double& steps) override;
    int16_t MCGetVelocityEx(int16_t handle, int16_t axis, double& stepsPerSecond) override;
    void MCSetPosition(int16_t handle, int16_t axis, double steps) override;
    void MCMoveRelative(int16_t handle, int16_t axis, double steps) override;
    void MCDirection(int16_t handle, int16_t axis, int16_t direction) override;
    void MCSetVelocity(int16_t handle, int16_t axis, double stepsPerSecond) override;
    void MCGo(int16_t handle, int16_t axis) override;
    void MCStop(int16_t handle, int16_t axis) override;
    void MCWait(int16_t handle, double seconds) override;

    // --- for tests (and the simulator's options) ---
    // Board `board` (0, 1) as a controller of `type` (0: none set up, 1
    // PC-100, 8 PCI-100) with `modules` modules of `moduleType`; a board
    // with `present` false cannot be opened.
    void setBoard(int board, int16_t type, int modules, int16_t moduleType = 4,
                  bool present = true);
    void setModuleType(int board, int module, int16_t type);
    void setVersion(int32_t version) { version_ = version; }
    // Seconds the flip-busy inputs stay set after a strobe (default 2).
    void setFlipSeconds(double seconds) { flipSeconds_ = seconds; }
    // Status bits reported besides the model's own (a limit switch 0x20000,
    // an axis error 0x80): the error bit clears when the axis is enabled
    // again after a disable, the others stay until cleared here.
    void setStatusBits(int board, int module, uint32_t bits);
    // Limit switches of an axis at `lowSteps` and `highSteps`: the status
    // reports a tripped switch (0x80000 low, 0x20000 high) while the axis
    // stands at or beyond it. The switches only report: an axis sent
    // past one goes on to its target.
    void setLimitSwitches(int board, int module, double lowSteps, double highSteps);
    // The axis reports its position `steps` short of where the model has
    // it (an axis that settles off its target).
    void setPositionError(int board, int module, double steps);
    // The trajectory generator's optimal position runs `steps` ahead of
    // the actual one (a following error).
    void setFollowingError(int board, int module, double steps);
    // An input line as the hardware sets it.
    void setInput(int board, int line, bool on);
    // Puts an axis at `steps`, at rest.
    void placeAxis(int board, int module, double steps);

    bool output(int board, int line) const;
    int16_t lineMode(int board, int line) const;
    bool axisEnabled(int board, int module) const;
    int16_t axisMode(int board, int module) const;
    double axisSteps(int board, int module) const;
    bool boardOpen(int board) const;
    const McFilterRecord& filterRecord(int board, int module) const;
    const McMotionRecord& motionRecord(int board, int module) const;

  private:
    struct Axis {
        bool enabled = false;
        int16_t mode = 2;
        int16_t direction = 1;
        double velocity = 0;  // set by MCSetVelocity; 0: the motion record's
        uint32_t bits = 0;
        double positionError = 0;
        double followingError = 0;
        double lowSwitch = -std::numeric_limits<double>::infinity();
        double highSwitch = std::numeric_limits<double>::infinity();
        McFilterRecord filter;
        McMotionRecord motion;
    };
    struct Board {
        bool present = true;
        bool open = false;
        int16_t type = 1;
        int modules = MaxModules;
        std::array<int16_t, MaxModules + 1> moduleTypes{};
        std::array<Axis, MaxModules + 1> axes{};
        std::array<int16_t, Lines + 1> modes{};
        std::array<bool, Lines + 1> states{};
        std::array<double, Lines + 1> busyUntil{};
    };
    // The board of an open handle, or null with the error set.
    Board* boardOf(int16_t handle);
    Axis* axisOf(int16_t handle, int16_t axis, TimeModel::Key& key);
    bool lineOf(int16_t handle, int16_t line, Board*& board);
    double speedOf(const Axis& axis) const;
    Axis* axisAt(int board, int module);
    template <class Record>
    int16_t getRecord(const char* call, int16_t handle, int16_t axis, Record& record,
                      Record Axis::*member);
    template <class Record>
    int16_t setRecord(const char* call, int16_t handle, int16_t axis, const Record& record,
                      Record Axis::*member);
    // A call that reads one value of an axis.
    template <class Read>
    int16_t readAxis(const char* call, int16_t handle, int16_t axis, double& value, Read read);
    void startFlip(int board);

    std::array<Board, MaxBoards> boards_{};
    int32_t version_ = DefaultVersion;
    double flipSeconds_ = 2.0;
};
