// vellograph_soak: a long unattended run of the whole program on the
// simulated instrument. The strip chart records every scaler at 0.1 s, the
// rate meter is opened and closed now and then, and every few minutes the
// chart is stopped, its export checked against what was recorded, a stage,
// spectrometer and crystal move made through the move window, and the chart
// started again. At the end the last stretch is checked the same way.
//
//   vellograph_soak --minutes M --demo DIR [--generated DIR] [--report FILE]
//                   [--move-minutes N] [--leak-bytes-per-point N]
//
// --leak-bytes-per-point makes the run itself leak that much per recorded
// point, to show that the memory check catches a leak.
//
// The report gives the period of the real-time ticks that ran the chart
// (histogram, late and missed ticks, percentiles), the peak memory, the
// memory growth per recorded point next to the series' own cost, and the
// points recorded. Exit code 0 when every check holds, 1 otherwise.

#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "config/help_context.h"
#include "config/init_data.h"
#include "config/init_files.h"
#include "config/init_ini.h"
#include "config/settings.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_output.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "displays/form_ratemeter.h"
#include "interfaces/register_drivers.h"
#include "motion/crystal_calibration.h"
#include "motion/form_move.h"
#include "motion/move_engine.h"
#include "motion/move_events.h"
#include "realtime/current_positions_file.h"
#include "realtime/process_flags.h"
#include "realtime/realtime_detector.h"
#include "realtime/realtime_interface.h"
#include "realtime/realtime_state.h"
#include "realtime/sample_setup.h"
#include "shell/dialogs.h"
#include "shell/form_main.h"
#include "shell/help.h"
#include "shell/log.h"
#include "shell/shell_state.h"
#include "soak_figures.h"

namespace {

constexpr double kTickSeconds = 0.1;
constexpr const char* kChartInterval = "0.1";
// the rate meter opens once a minute and stays open for 15 s; its first
// opening comes early, before the first move, so that the window's own
// allocations fall in the chart's first stretch, with the start-up's
constexpr int kRateMeterFirstMs = 5 * 1000;
constexpr int kRateMeterEveryMs = 60 * 1000;
constexpr int kRateMeterOpenMs = 15 * 1000;
// often enough that a two-minute run has a slope to judge
constexpr int kMemorySampleMs = 2 * 1000;
// the first move half a minute in, off the rate meter's openings; then one
// every --move-minutes (five by default)
constexpr int kFirstMoveMs = 30 * 1000;
// what a move may take before the soak calls it failed (the engine's own
// time limits are longer only for motors far slower than the demo's)
constexpr double kMoveLimitSeconds = 120.0;
// the targets the moves alternate between: stage X and Y, spectrometer 1
constexpr float kStageTargets[2][2] = {{20.0f, 30.0f}, {30.0f, 20.0f}};
constexpr float kSpectrometerTargets[2] = {150.0f, 160.0f};

struct Options {
    double minutes = 1.0;
    double moveMinutes = 5.0;
    QString demoFolder;
    QString generatedFolder;
    QString reportFile;
    int64_t leakBytesPerPoint = 0;
};

bool ParseOptions(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--minutes" && hasValue) {
            bool ok = false;
            o.minutes = args[++i].toDouble(&ok);
            if (!ok || o.minutes <= 0) return false;
        } else if (a == "--move-minutes" && hasValue) {
            bool ok = false;
            o.moveMinutes = args[++i].toDouble(&ok);
            if (!ok || o.moveMinutes <= 0) return false;
        } else if (a == "--demo" && hasValue) {
            o.demoFolder = args[++i];
        } else if (a == "--generated" && hasValue) {
            o.generatedFolder = args[++i];
        } else if (a == "--report" && hasValue) {
            o.reportFile = args[++i];
        } else if (a == "--leak-bytes-per-point" && hasValue) {
            bool ok = false;
            o.leakBytesPerPoint = args[++i].toLongLong(&ok);
            if (!ok || o.leakBytesPerPoint < 0) return false;
        } else {
            return false;
        }
    }
    return !o.demoFolder.isEmpty();
}

bool CopyFolder(const QString& folder, const QString& to) {
    const QString from = QDir(folder).absolutePath();
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        if (!QFile::copy(source, target)) return false;
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

// The real-time interval of the copied configuration becomes the soak's tick.
bool SetRealTimeInterval(const QString& iniPath) {
    QFile f(iniPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray text = f.readAll();
    f.close();
    const qsizetype at = text.indexOf("RealTimeInterval=");
    if (at < 0) return false;
    const qsizetype end = text.indexOf('\n', at);
    text.replace(at, end - at, "RealTimeInterval=0.1\r");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text) == text.size();
}

class Soak {
  public:
    explicit Soak(const Options& options) : options_(options) {}

    MainWindowLinks links() {
        MainWindowLinks links;
        links.InitFiles = InitFiles;
        links.InitINI = InitINI;
        links.InitData = [] {
            InitDataLinks data;
            data.InitCoefficients = InitCoefficients;
            data.ResetCurrentDetectorSettings = ResetCurrentDetectorSettings;
            InitData(data);
        };
        links.RecalbLoadCrystalMotorPositions = RecalbLoadCrystalMotorPositions;
        links.RealTimeInitInterface = RealTimeInitInterface;
        links.RealTimeSetDefaultState = RealTimeSetDefaultState;
        links.RealTimeCloseInterface = RealTimeCloseInterface;
        links.RealtimeProcessFlagsGet = [](int flag, int value) {
            const bool equal =
                RealtimeProcessFlagsPoll(static_cast<int16_t>(flag), static_cast<int16_t>(value));
            if (flag == 2) QTimer::singleShot(0, [] { MoveFollowProcessFlags(); });
            return equal;
        };
        links.ShowMoveWindow = ShowMoveWindow;
        links.MoveDoMove = [this] {
            MoveDoMove();
            if (Shell.ErrorFlag) moveFailed_ = true;
        };
        links.MoveStop = MoveStop;
        ChartSetSampleSetup(&sampleSetup_);
        links.ChartUpdateForm = ChartUpdateForm;
        links.ShowChartWindow = [this] {
            ChartWindow().show();
            QTimer::singleShot(0, [this] { start(); });
        };
        links.ChartDoChart = [this] {
            ticks_.tick(Seconds());
            ChartDoChart();
            if (Shell.ErrorFlag) ++failures_;
        };
        links.ChartStopChart = ChartStopChart;
        links.ShowRateMeter = [this] { ShowRateMeter(sampleSetup_); };
        links.EndProgram = [this](int code) {
            std::fprintf(stderr, "soak: the program ended during start-up (%d)\n", code);
            IODumpLog();
            QCoreApplication::exit(1);
        };
        return links;
    }

  private:
    static double Seconds() {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    void start() {
        FormCHART& form = ChartWindow();
        scalers_ = ScalersInUse();
        for (int scaler = 1; scaler <= scalers_; ++scaler) {
            form.CheckEnabled[scaler - 1]->setChecked(true);
            form.TextCountTime[scaler - 1]->setText(kChartInterval);
        }
        pointsPerScaler_.assign(static_cast<size_t>(scalers_), 0);
        if (!startChart()) return;
        startSeconds_ = Seconds();

        auto* sampler = new QTimer(qApp);
        QObject::connect(sampler, &QTimer::timeout, [this] {
            leakAsAsked();
            memory_.sample(pointsHeld(), ReadProcessMemory());
        });
        sampler->start(kMemorySampleMs);

        QTimer::singleShot(kRateMeterFirstMs, [this] {
            auto* rateMeter = new QTimer(qApp);
            QObject::connect(rateMeter, &QTimer::timeout, [this] { cycleRateMeter(); });
            rateMeter->start(kRateMeterEveryMs);
            cycleRateMeter();
        });

        QTimer::singleShot(kFirstMoveMs, [this] {
            auto* moves = new QTimer(qApp);
            QObject::connect(moves, &QTimer::timeout, [this] { stopChartAndMove(); });
            moves->start(static_cast<int>(options_.moveMinutes * 60000.0));
            stopChartAndMove();
        });

        QTimer::singleShot(static_cast<int>(options_.minutes * 60000.0), [this] { finish(); });
    }

    bool startChart() {
        Shell.CancelRequested = false;
        Shell.ErrorFlag = false;
        ChartStartChart();
        if (Shell.ErrorFlag || !Shell.ChartAcquisitionRunning) {
            std::fprintf(stderr, "soak: the strip chart did not start\n");
            QCoreApplication::exit(1);
            return false;
        }
        const ProcessMemory m = ReadProcessMemory();
        memory_.startStretch();
        leakedForPoints_ = 0;
        memory_.sample(0, m);
        residentAtChartStarts_.push_back(m.residentBytes);
        return true;
    }

    // Stop, as the chart's Stop button does, then check this stretch's export
    // and add its points to the run's.
    void stopChartAndCheck() {
        memory_.sample(pointsHeld(), ReadProcessMemory());
        ChartWindow().CommandStopClick();
        ticks_.pause();
        for (int scaler = 1; scaler <= scalers_; ++scaler)
            pointsPerScaler_[static_cast<size_t>(scaler - 1)] += Chart.Series[scaler].size();
        pointsInSeries_ = pointsHeld();
        seriesBytes_ = 0;
        for (int scaler = 1; scaler <= scalers_; ++scaler)
            seriesBytes_ += Chart.Series[scaler].bytesHeld();
        const QString problem = checkExport();
        if (!problem.isEmpty() && exportProblem_.isEmpty()) exportProblem_ = problem;
    }

    QString checkExport() {
        const QString exportPath = folder_.path() + "/soak-export.dat";
        Shell.ErrorFlag = false;
        ChartWriteData(exportPath);
        QFile exported(exportPath);
        if (Shell.ErrorFlag || !exported.open(QIODevice::ReadOnly))
            return "the export could not be written";
        std::vector<const ChartSeries*> series;
        // the export has a column pair for every scaler in use
        for (int scaler = 1; scaler <= scalers_; ++scaler) series.push_back(&Chart.Series[scaler]);
        return CheckExport(exported.readAll(), series);
    }

    // A combined move through the move window: the stage, spectrometer 1 and
    // the crystal of spectrometer 2, typed and chosen as a person would, then Go.
    void stopChartAndMove() {
        if (finishing_ || !Shell.ChartAcquisitionRunning) return;
        stopChartAndCheck();
        Shell.CancelRequested = false;
        ShowMoveWindow();
        // the window reads the positions into its boxes when it shows; type after that
        QTimer::singleShot(500, [this] {
            FormMOVE& form = MoveWindow();
            const int target = moves_ % 2;
            form.TextStageTargetPos[0]->setText(QString::number(kStageTargets[target][0]));
            form.TextStageTargetPos[1]->setText(QString::number(kStageTargets[target][1]));
            form.TextSpecTargetPos[0]->setText(QString::number(kSpectrometerTargets[target]));
            QComboBox* crystals = form.ComboSpecCrystalPos[1];
            if (crystals->isEnabled() && crystals->count() > 1) {
                crystals->setCurrentIndex((crystals->currentIndex() + 1) % crystals->count());
                form.ComboSpecCrystalPosClick(1);
            }
            ++moves_;
            moveFailed_ = false;
            Shell.ErrorFlag = false;
            form.CommandGo->click();
            if (Shell.ErrorFlag || !Shell.MoveInProgress) moveFailed_ = true;
            moveStarted_ = Seconds();
            afterMove(target);
        });
    }

    void afterMove(int target) {
        if (Shell.MoveInProgress && Seconds() - moveStarted_ < kMoveLimitSeconds) {
            QTimer::singleShot(200, [this, target] { afterMove(target); });
            return;
        }
        if (Shell.MoveInProgress) {
            moveFailed_ = true;
            Shell.CancelRequested = true;
            MoveStop();
        }
        std::vector<float> stage;
        Shell.ErrorFlag = false;
        MoveLoadStageArray(stage);
        const bool arrived = !Shell.ErrorFlag && stage.size() > 2 &&
                             std::fabs(stage[1] - kStageTargets[target][0]) < 0.05f &&
                             std::fabs(stage[2] - kStageTargets[target][1]) < 0.05f;
        if (moveFailed_ || !arrived) ++moveFailures_;
        moveSeconds_.push_back(Seconds() - moveStarted_);
        MoveWindow().CommandCloseClick();
        if (!finishing_) startChart();
    }

    void cycleRateMeter() {
        // the meter joins a running chart; a move in between waits for it
        if (!Shell.ChartAcquisitionRunning || Shell.MoveInProgress) return;
        Shell.ErrorFlag = false;
        ShowRateMeter(sampleSetup_);
        if (Shell.ErrorFlag) ++rateMeterFailures_;
        ++rateMeterOpenings_;
        QTimer::singleShot(kRateMeterOpenMs, [] { RateMeterWindow().close(); });
    }

    int64_t pointsHeld() const {
        int64_t total = 0;
        for (int scaler = 1; scaler <= scalers_; ++scaler) total += Chart.Series[scaler].size();
        return total;
    }

    // The deliberate leak of --leak-bytes-per-point: touched memory that is
    // never given back, in step with the points held.
    void leakAsAsked() {
        if (options_.leakBytesPerPoint == 0) return;
        const int64_t points = pointsHeld();
        if (points <= leakedForPoints_) return;
        const auto bytes = static_cast<size_t>((points - leakedForPoints_) * options_.leakBytesPerPoint);
        leakedForPoints_ = points;
        char* lost = new char[bytes];
        std::memset(lost, 0x5a, bytes);
        leaked_.push_back(lost);
    }

    void finish() {
        // a move under way finishes first; the chart is started again after it
        if (Shell.MoveInProgress || !Shell.ChartAcquisitionRunning) {
            QTimer::singleShot(500, [this] { finish(); });
            return;
        }
        finishing_ = true;
        const double elapsed = Seconds() - startSeconds_;
        if (RateMeterWindow().isVisible()) RateMeterWindow().close();
        stopChartAndCheck();

        SoakFigures figures;
        figures.minutes = elapsed / 60.0;
        figures.tickSeconds = kTickSeconds;
        figures.ticks = ticks_;
        figures.memory = memory_;
        figures.failures = failures_;
        figures.rateMeterOpenings = rateMeterOpenings_;
        figures.rateMeterFailures = rateMeterFailures_;
        figures.pointsPerScaler = pointsPerScaler_;
        figures.seriesBytes = seriesBytes_;
        figures.pointsInSeries = pointsInSeries_;
        figures.exportProblem = exportProblem_;
        figures.residentAtChartStarts = residentAtChartStarts_;
        figures.moves = moves_;
        figures.moveFailures = moveFailures_;
        figures.moveSeconds = moveSeconds_;

        const QString report = FormatSoakReport(figures);
        std::fputs(qPrintable(report), stdout);
        if (!options_.reportFile.isEmpty()) {
            QFile out(options_.reportFile);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(report.toUtf8());
        }
        IODumpLog();
        QCoreApplication::exit(SoakPassed(figures) ? 0 : 1);
    }

  public:
    QTemporaryDir folder_;

  private:
    Options options_;
    SampleSetup sampleSetup_;
    TickRecorder ticks_;
    MemoryTrack memory_;
    int scalers_ = 0;
    double startSeconds_ = 0;
    int failures_ = 0;
    int rateMeterOpenings_ = 0;
    int rateMeterFailures_ = 0;
    // summed over the chart's stretches between moves
    std::vector<int64_t> pointsPerScaler_;
    size_t seriesBytes_ = 0;
    int64_t pointsInSeries_ = 0;
    QString exportProblem_;
    std::vector<int64_t> residentAtChartStarts_;
    int64_t leakedForPoints_ = 0;
    std::vector<char*> leaked_;  // never freed: the deliberate leak
    int moves_ = 0;
    int moveFailures_ = 0;
    bool moveFailed_ = false;
    double moveStarted_ = 0;
    std::vector<double> moveSeconds_;
    bool finishing_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Options options;
    if (!ParseOptions(QApplication::arguments(), options)) {
        std::fprintf(stderr,
                     "usage: vellograph_soak --minutes M --demo DIR [--generated DIR] "
                     "[--report FILE] [--move-minutes N] [--leak-bytes-per-point N]\n");
        return 2;
    }

    Soak soak(options);
    const QString program = soak.folder_.path() + "/program";
    if (!soak.folder_.isValid() || !CopyFolder(options.demoFolder, program) ||
        (!options.generatedFolder.isEmpty() && !CopyFolder(options.generatedFolder, program)) ||
        !SetRealTimeInterval(program + "/TARNIVEX.INI")) {
        std::fprintf(stderr, "soak: cannot prepare the program folder in %s\n",
                     qPrintable(soak.folder_.path()));
        return 2;
    }
    Settings.ApplicationDirectory = program + "/";
    DialogService::instance().mode = DialogMode::NonInteractive;
    InitApplyLogFontHook = ApplyLogFontNow;
    RegisterInterfaceDrivers();
    HelpContextLookup = [](const QString& window) { return int(IOGetHelpContextID(window)); };

    FormMAIN main(soak.links());
    if (!main.FormLoad(soak.folder_.path() + "/vellograph.lock")) return 1;
    main.show();
    return QApplication::exec();
}
