#pragma once
// A small instrument for the instrument-layer tests: one fixed and two tunable
// spectrometers, a four-axis stage, a scriptable driver on the configured
// interface type that records every call (and whether HardwareBusy was set
// during it) and fails or throws on request, a temporary program folder for
// PROCESS.DAT, and the manual clock so that waits end at once.

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "config/settings.h"
#include "config/tables.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "test_support.h"

// Motors: 1, 2 spectrometers; 3 X, 4 Y, 5 Z, 6 W. Scalers: 1 fixed, 2 and 3
// the spectrometers 1 and 2.
inline constexpr int16_t kX = 3, kY = 4, kZ = 5, kW = 6;

class FakeInstrument {
  public:
    QStringList calls;           // "MoveMotor 1 100", in order
    QList<bool> busyDuringCall;  // HardwareBusy as each call saw it
    QSet<QString> failing;       // these calls fail with the driver's own message
    QSet<QString> throwing;      // these calls throw a run-time failure
    // told of each call by name before it is answered (a test may change
    // what the later calls do)
    std::function<void(const QString& name)> onCall;

    // what the instrument answers
    std::function<float(int16_t motor)> position = [](int16_t motor) {
        return RealTime.MotorPositions[motor];
    };
    bool motorDone = true;
    bool countsDone = true;
    float counts = 1234.0f;
    float countTime = 1.0f;
    bool crystalDone = true;
    QString crystalInPlace = "PET";
    int16_t operatingMode = 0;
    float velocity = 0.0f;

    // The calls whose name starts with `prefix`.
    QStringList callsTo(const QString& prefix) const {
        QStringList matching;
        for (const QString& call : calls)
            if (call.startsWith(prefix)) matching << call;
        return matching;
    }

    // Every operation, for tests that trim it themselves.
    InterfaceDriver table(const QString& tag = QString());
    // The operations interface type `type` has a driver call for, as its
    // real driver fills them.
    InterfaceDriver tableFor(int type, const QString& tag = QString());
    // The operations of a separate stage controller.
    InterfaceDriver stageTable(const QString& tag);

  private:
    bool call(const QString& tag, const QString& name, const QString& arguments = {});
};

class InstrumentTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts `fake` on interface type `type` and makes that type the configured one.
    void UseInterface(int type);

    QString processFile() const { return folder.filePath("PROCESS.DAT"); }
    int messageCount() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& lastMessage() const { return Dialogs().shownMessages.last(); }

    QTemporaryDir folder;
    std::shared_ptr<FakeInstrument> fake = std::make_shared<FakeInstrument>();
};
