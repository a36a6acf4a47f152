#pragma once
// The rate meter: for every scaler the smoothed count rate as a number and as
// a bar gauge that re-ranges by decades, with a red dot holding the peak.
// It counts continuously, one count per timer interval, and stands still
// while the strip chart or a move runs.

#include <QDialog>
#include <array>

#include "realtime/sample_setup.h"

class QCheckBox;
class QLabel;
class QTimer;
class RateGauge;

struct RateMeterState {
    std::array<float, 10> RateSmoothed{};
    std::array<float, 10> RateHigh{};
    std::array<bool, 10> RateCountStarted{};
    int32_t RateMeterMaxCounts = 100000000;
    SampleSetup Setup;
};

inline RateMeterState RateMeter;

class FormRATEMETER : public QDialog {
    Q_OBJECT
  public:
    explicit FormRATEMETER(QWidget* parent = nullptr);
    ~FormRATEMETER() override;

    static constexpr int kRows = 9;
    std::array<QCheckBox*, kRows> CheckRateMeter{};
    std::array<RateGauge*, kRows> GaugeRateMeter{};
    std::array<QLabel*, kRows> LabelRange{};
    std::array<QWidget*, kRows> Row{};
    QTimer* TimerRateMeter = nullptr;

    // one timer tick (callable by tests)
    void TimerRateMeterTimer();

  protected:
    void closeEvent(QCloseEvent* e) override;
    // Escape closes the meter like the close box
    void reject() override;
    // the main window closing ends the program: the meter closes first
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    bool inTick_ = false;
};

FormRATEMETER& RateMeterWindow();
// The meter goes (with the run that made it); the next use makes it again.
void DestroyRateMeterWindow();

// RateLoad shows the meter, which counts with the beam on the sample; every way
// it goes away (close box, Escape, the program ending) stops its timer and
// blanks the beam.

void RateLoad(const SampleSetup& sample);
void RateUpdate();

// Window > Rate Meter of the main window.
void ShowRateMeter(SampleSetup& mainSampleSetup);
