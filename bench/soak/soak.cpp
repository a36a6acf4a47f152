// vellograph_soak: a long unattended run of the whole program on the
// simulated instrument. The strip chart records every scaler at 0.1 s, the
// rate meter is opened and closed now and then, and at the end the run is
// stopped, exported and the export checked against what was recorded.
//
//   vellograph_soak --minutes M --demo DIR [--generated DIR] [--report FILE]
//
// The report gives the period of the real-time ticks that ran the chart
// (histogram, late and missed ticks, percentiles), the peak memory, the
// memory growth per recorded point next to the series' own cost, and the
// points recorded. Exit code 0 when every check holds, 1 otherwise.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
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
#include "motion/position_files.h"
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
// the rate meter opens once a minute and stays open for 15 s
constexpr int kRateMeterEveryMs = 60 * 1000;
constexpr int kRateMeterOpenMs = 15 * 1000;
constexpr int kMemorySampleMs = 10 * 1000;

struct Options {
    double minutes = 1.0;
    QString demoFolder;
    QString generatedFolder;
    QString reportFile;
};

bool ParseOptions(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--minutes" && hasValue) {
            bool ok = false;
            o.minutes = args[++i].toDouble(&ok);
            if (!ok || o.minutes <= 0) return false;
        } else if (a == "--demo" && hasValue) {
            o.demoFolder = args[++i];
        } else if (a == "--generated" && hasValue) {
            o.generatedFolder = args[++i];
        } else if (a == "--report" && hasValue) {
            o.reportFile = args[++i];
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
            return RealtimeProcessFlagsGet(static_cast<int16_t>(flag), static_cast<int16_t>(value));
        };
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

    // Moves join here once the move window exists: a periodic action that
    // starts a move and lets the real-time timer run it.
    std::vector<std::function<void()>> periodicActions;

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
        ChartStartChart();
        if (Shell.ErrorFlag || !Shell.ChartAcquisitionRunning) {
            std::fprintf(stderr, "soak: the strip chart did not start\n");
            QCoreApplication::exit(1);
            return;
        }
        startSeconds_ = Seconds();
        memory_.sample(0, ReadProcessMemory());

        auto* sampler = new QTimer(qApp);
        QObject::connect(sampler, &QTimer::timeout,
                         [this] { memory_.sample(pointsHeld(), ReadProcessMemory()); });
        sampler->start(kMemorySampleMs);

        periodicActions.push_back([this] { cycleRateMeter(); });
        auto* actions = new QTimer(qApp);
        QObject::connect(actions, &QTimer::timeout, [this] {
            for (auto& action : periodicActions) action();
        });
        actions->start(kRateMeterEveryMs);

        QTimer::singleShot(static_cast<int>(options_.minutes * 60000.0), [this] { finish(); });
    }

    void cycleRateMeter() {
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

    void finish() {
        const double elapsed = Seconds() - startSeconds_;
        memory_.sample(pointsHeld(), ReadProcessMemory());
        Shell.CancelRequested = true;
        ChartStopChart();
        if (RateMeterWindow().isVisible()) RateMeterWindow().close();

        SoakFigures figures;
        figures.minutes = elapsed / 60.0;
        figures.tickSeconds = kTickSeconds;
        figures.ticks = ticks_;
        figures.memory = memory_;
        figures.failures = failures_;
        figures.rateMeterOpenings = rateMeterOpenings_;
        figures.rateMeterFailures = rateMeterFailures_;
        size_t seriesBytes = 0;
        for (int scaler = 1; scaler <= scalers_; ++scaler) {
            figures.pointsPerScaler.push_back(Chart.Series[scaler].size());
            seriesBytes += Chart.Series[scaler].bytesHeld();
        }
        figures.seriesBytes = seriesBytes;

        const QString exportPath = folder_.path() + "/soak-export.dat";
        Shell.ErrorFlag = false;
        ChartWriteData(exportPath);
        QFile exported(exportPath);
        if (Shell.ErrorFlag || !exported.open(QIODevice::ReadOnly)) {
            figures.exportProblem = "the export could not be written";
        } else {
            std::vector<const ChartSeries*> series;
            // the export has a column pair for every scaler in use
            for (int scaler = 1; scaler <= scalers_; ++scaler)
                series.push_back(&Chart.Series[scaler]);
            figures.exportProblem = CheckExport(exported.readAll(), series);
        }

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
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Options options;
    if (!ParseOptions(QApplication::arguments(), options)) {
        std::fprintf(stderr,
                     "usage: vellograph_soak --minutes M --demo DIR [--generated DIR] "
                     "[--report FILE]\n");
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
