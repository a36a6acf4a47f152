/*
 * Builds the strip chart window and the free functions that drive it from the acquisition. The
 * points live in the global Chart state, not in the widgets; each row keeps only its visible x
 * range in left_ and right_, and redrawGraph copies that slice of Chart.Series into its plot.
 * ChartInitGraph begins a graph's run, ChartUpdateGraph appends each point and moves the range so
 * it ends on that point, and ChartUnLoadGraph empties every series. The window is built once, on
 * the first call to ChartWindow, which also runs ChartLoadForm to set the intervals, widths and
 * the normal row layout.
 */
#include "displays/form_chart.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "config/settings.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_output.h"
#include "displays/chart_state.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/help.h"
#include "shell/log.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"
#include "shell/status_auto.h"

namespace {

// The single window that ChartWindow hands out; the destructor and DestroyChartWindow reset it, so
// a later call builds a new window.
FormCHART* chartWindow = nullptr;

// the visible-width scroll bar's range
constexpr int kMinVisible = 20;
// The horizontal bar's maximum grows past this as the run gets longer (see showRangeEndingAt); the
// vertical bar always stays within 20..200 points.
constexpr int kMaxVisible = 200;

}  // namespace

// Lays out all nine rows and the button column; which rows show is decided later, by ChartLoadForm
// through ChartToggleGraph.
FormCHART::FormCHART(QWidget* parent) : QDialog(parent) {
    setObjectName("FormCHART");
    setWindowTitle("Strip Chart Acquisition (click graph to toggle size)");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    for (int row = 0; row < kRows; ++row) {
        buildRow(row);
        rows->addWidget(Row[row], 1);
    }

    CommandStart = new QPushButton("&Start", this);
    CommandStart->setObjectName("CommandStart");
    CommandStart->setDefault(true);
    CommandStop = new QPushButton("S&top", this);
    CommandStop->setObjectName("CommandStop");
    CommandClose = new QPushButton("&Close", this);
    CommandClose->setObjectName("CommandClose");
    CommandExport = new QPushButton("&Export Data", this);
    CommandExport->setObjectName("CommandExport");
    CommandPrint = new QPushButton("&Print", this);
    CommandPrint->setObjectName("CommandPrint");
    CommandPrint->setVisible(false);
    auto* label1 = new QLabel("Time", this);
    label1->setObjectName("Label1");
    LabelXPos = new QLabel(this);
    LabelXPos->setObjectName("LabelXPos");
    auto* label2 = new QLabel("Counts", this);
    label2->setObjectName("Label2");
    LabelYPos = new QLabel(this);
    LabelYPos->setObjectName("LabelYPos");
    for (QLabel* l : {LabelXPos, LabelYPos}) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(TwipsToPixels(1200));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {CommandStart, CommandStop, CommandClose, CommandExport, CommandPrint})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(label1);
    buttons->addWidget(LabelXPos);
    buttons->addWidget(label2);
    buttons->addWidget(LabelYPos);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(rows, 1);
    layout->addLayout(buttons);

    // Start, Export and Print run through RunEventHandler by name; Stop does the same inside
    // CommandStopClick; Close goes through closeEvent, which can refuse it.
    connect(CommandStart, &QPushButton::clicked, this,
            [] { RunEventHandler("CommandStart", [] { ChartStartChart(); }); });
    connect(CommandStop, &QPushButton::clicked, this, [this] { CommandStopClick(); });
    connect(CommandClose, &QPushButton::clicked, this, [this] { close(); });
    connect(CommandExport, &QPushButton::clicked, this,
            [] { RunEventHandler("CommandExport", [] { ChartSaveData(); }); });
    connect(CommandPrint, &QPushButton::clicked, this,
            [] { RunEventHandler("CommandPrint", [] { ChartPrint(); }); });

    resize(TwipsToPixels(11000), TwipsToPixels(9000));
    MiscCenterForm(this);
    MiscLoadIcon(this);
    SetHelpContext(this);
}

FormCHART::~FormCHART() {
    if (chartWindow == this) chartWindow = nullptr;
}

void FormCHART::buildRow(int row) {
    const QString i = QString::number(row);
    Row[row] = new QWidget(this);
    Row[row]->setObjectName("Row_" + i);

    // Alt and the scaler's number ticks it
    CheckEnabled[row] = new QCheckBox("&" + QString::number(row + 1), Row[row]);
    CheckEnabled[row]->setObjectName("CheckEnabled_" + i);
    CheckEnabled[row]->setChecked(true);
    LabelCountTime[row] = new QLabel("Interval", Row[row]);
    LabelCountTime[row]->setObjectName("LabelCountTime_" + i);
    TextCountTime[row] = new QLineEdit(Row[row]);
    TextCountTime[row]->setObjectName("TextCountTime_" + i);
    TextCountTime[row]->setMaximumWidth(TwipsToPixels(800));

    QCustomPlot* plot = new QCustomPlot(Row[row]);
    GraphChart[row] = plot;
    plot->setObjectName("GraphChart_" + i);
    plot->setMinimumSize(TwipsToPixels(7200), TwipsToPixels(1000));
    plot->addGraph();
    plot->graph(0)->setPen(QPen(QColor(0, 90, 200), 1.5));
    plot->graph(0)->setLineStyle(QCPGraph::lsLine);
    // a strip chart redraws on every point: plain lines, no antialiasing
    plot->setNotAntialiasedElements(QCP::aeAll);
    plot->setPlottingHint(QCP::phFastPolylines, true);
    plot->setPlottingHint(QCP::phCacheLabels, true);
    QFont small = plot->font();
    small.setPointSizeF(7.5);
    plot->xAxis->setTickLabelFont(small);
    plot->yAxis->setTickLabelFont(small);
    // points are whole numbers: ticks at 1, 2, 5, 10, ... steps
    QSharedPointer<QCPAxisTickerFixed> pointTicker(new QCPAxisTickerFixed);
    pointTicker->setTickStep(1.0);
    pointTicker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    pointTicker->setTickCount(5);
    plot->xAxis->setTicker(pointTicker);
    plot->yAxis->ticker()->setTickCount(3);
    plot->axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom);
    plot->axisRect()->setMargins(QMargins(0, 4, 6, 0));
    plot->setNoAntialiasingOnDrag(true);
    plot->xAxis->setRange(1, 20);
    plot->yAxis->setRange(0, 1);
    plot->setCursor(Qt::CrossCursor);
    // A press anywhere on the plot toggles enlargement; moving the pointer reports the data
    // coordinates under it.
    connect(plot, &QCustomPlot::mousePress, this, [this, row](QMouseEvent*) { graphClicked(row); });
    connect(plot, &QCustomPlot::mouseMove, this, [this, row, plot](QMouseEvent* e) {
        showPointerPosition(row, plot->xAxis->pixelToCoord(e->position().x()),
                            plot->yAxis->pixelToCoord(e->position().y()));
    });

    // Both bars start with the range 20..200 and a 20-point page step; H sets the right edge of
    // the range, V sets the number of points shown.
    HScrollChart[row] = new QScrollBar(Qt::Horizontal, Row[row]);
    HScrollChart[row]->setObjectName("HScrollChart_" + i);
    HScrollChart[row]->setRange(kMinVisible, kMaxVisible);
    HScrollChart[row]->setSingleStep(1);
    HScrollChart[row]->setPageStep(20);
    VScrollChart[row] = new QScrollBar(Qt::Vertical, Row[row]);
    VScrollChart[row]->setObjectName("VScrollChart_" + i);
    VScrollChart[row]->setRange(kMinVisible, kMaxVisible);
    VScrollChart[row]->setSingleStep(1);
    VScrollChart[row]->setPageStep(20);
    VScrollChart[row]->setToolTip("Width of the visible range");
    HScrollChart[row]->setToolTip("Right edge of the visible range");
    connect(HScrollChart[row], &QScrollBar::valueChanged, this,
            [this, row](int v) { hScrollChanged(row, v); });
    connect(VScrollChart[row], &QScrollBar::valueChanged, this,
            [this, row](int v) { vScrollChanged(row, v); });

    auto* controls = new QVBoxLayout;
    controls->addWidget(CheckEnabled[row]);
    auto* interval = new QHBoxLayout;
    interval->addWidget(LabelCountTime[row]);
    interval->addWidget(TextCountTime[row]);
    controls->addLayout(interval);
    controls->addStretch();
    auto* graphColumn = new QVBoxLayout;
    graphColumn->setSpacing(0);
    graphColumn->addWidget(plot, 1);
    graphColumn->addWidget(HScrollChart[row]);
    auto* layout = new QHBoxLayout(Row[row]);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addLayout(graphColumn, 1);
    layout->addWidget(VScrollChart[row]);

    // The starting range of 1..20 matches the plot's initial x range and the default of 20 visible
    // points.
    left_[row] = 1;
    right_[row] = 20;
}

// Two scalers in use still show three rows; five show five.
int FormCHART::visibleRows() const { return std::max(ScalersInUse(), 3); }

int64_t FormCHART::leftEdge(int row) const { return left_[row]; }
int64_t FormCHART::rightEdge(int row) const { return right_[row]; }

// With right=35 and 20 visible points the range becomes 16..35; with right=5 it becomes 1..5,
// because the left edge never goes below 1, while the bar sits at its minimum of 20.
void FormCHART::showRangeEndingAt(int row, int64_t right) {
    const int scaler = row + 1;
    const ChartAxisRange r = ChartRangeEndingAt(right, Chart.ChartVisiblePoints[scaler]);
    left_[row] = r.left;
    right_[row] = r.right;
    // the scroll bar reaches back over the whole run
    settingScroll_ = true;
    // The bar takes an int, so the point count is capped at INT_MAX; its maximum never falls below
    // 200.
    const int points = static_cast<int>(std::min<int64_t>(Chart.Series[scaler].size(), INT_MAX));
    HScrollChart[row]->setMaximum(std::max(kMaxVisible, points));
    HScrollChart[row]->setValue(static_cast<int>(std::clamp<int64_t>(right, kMinVisible, INT_MAX)));
    settingScroll_ = false;
}

void FormCHART::redrawGraph(int row) {
    const int scaler = row + 1;
    QCustomPlot* plot = GraphChart[row];
    const ChartSeries& series = Chart.Series[scaler];
    // only the visible slice goes to the graph: drawing costs the same after a million points
    QVector<double> x, y;
    // The slice is clipped to the points that exist: a range of 16..35 over 30 points draws
    // 16..30, and an empty series draws nothing.
    const int64_t first = std::max<int64_t>(left_[row], 1);
    const int64_t last = std::min<int64_t>(right_[row], series.size());
    if (last >= first) {
        x.reserve(static_cast<int>(last - first + 1));
        y.reserve(static_cast<int>(last - first + 1));
        for (int64_t k = first; k <= last; ++k) {
            x.append(static_cast<double>(k));
            y.append(series.counts(k));
        }
    }
    // Passing true tells QCustomPlot the keys are already sorted, which holds because k only
    // rises.
    plot->graph(0)->setData(x, y, true);
    plot->xAxis->setRange(static_cast<double>(left_[row]), static_cast<double>(right_[row]));
    // When ChartYMin is above ChartYMax the y range is left as it was.
    if (Chart.ChartYMin[scaler] <= Chart.ChartYMax[scaler]) {
        double low = Chart.ChartYMin[scaler], high = Chart.ChartYMax[scaler];
        // A minimum and maximum of 5 give an axis of 4..6; 3 and 3.5 give 2..4.5.
        if (high - low < 1.0) {  // a flat series still gets a readable axis
            low -= 1.0;
            high += 1.0;
        }
        plot->yAxis->setRange(low, high);
    }
    // A queued replot merges several redraws in one pass of the event loop into a single paint.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void FormCHART::hScrollChanged(int row, int value) {
    // Ignored while showRangeEndingAt is moving the bar, and for unticked rows.
    if (settingScroll_ || !CheckEnabled[row]->isChecked()) return;
    const ChartAxisRange r = ChartRangeEndingAt(value, Chart.ChartVisiblePoints[row + 1]);
    left_[row] = r.left;
    right_[row] = r.right;
    redrawGraph(row);
}

void FormCHART::vScrollChanged(int row, int value) {
    if (settingScroll_ || !CheckEnabled[row]->isChecked()) return;
    const int scaler = row + 1;
    Chart.ChartVisiblePoints[scaler] = static_cast<int16_t>(value);
    // Keeps the left edge and moves the right one: a left edge of 31 widened to 50 points gives
    // 31..80.
    const ChartAxisRange r = ChartRangeEndingAt(left_[row] + (value - 1), value);
    left_[row] = r.left;
    right_[row] = r.right;
    redrawGraph(row);
}

void FormCHART::graphClicked(int row) {
    // One flag serves the whole window: a click on any shown graph enlarges that row when none is
    // enlarged, and restores the normal layout when one is.
    enlarged_ = !enlarged_;
    ChartToggleGraph(enlarged_, row);
}

void FormCHART::ChartToggleGraph(bool enlarge, int row) {
    const int shown = visibleRows();
    for (int r = 0; r < kRows; ++r) {
        // When enlarging, only that row shows; when restoring, rows 0..visibleRows()-1 show. Print
        // can only be reached while a graph is enlarged, and Chart.ChartEnlargedGraph tells the
        // output code which one.
        const bool visible = enlarge ? r == row : r < shown;
        Row[r]->setVisible(visible);
    }
    CommandPrint->setVisible(enlarge);
    Chart.ChartEnlargedGraph = enlarge ? row : -1;
    redrawGraph(row);
}

void FormCHART::showPointerPosition(int row, double x, double y) {
    // x is a point ordinal, so multiplying it by the scaler's interval gives the time: point 12 at
    // an interval of 0.5 gives 6.
    const float interval = Chart.ChartIntervals[row + 1];
    LabelXPos->setText(MiscAutoFormat(static_cast<float>(x * interval)).trimmed());
    LabelYPos->setText(MiscAutoFormat(static_cast<float>(y)).trimmed());
}

void FormCHART::CommandStopClick() {
    // Clears the busy and paused flags and raises CancelRequested before ChartStopChart runs.
    RunEventHandler("CommandStop", [] {
        Shell.HardwareBusy = false;
        Shell.AutomationPaused = false;
        Shell.CancelRequested = true;
        ChartStopChart();
    });
}

// Esc is routed through close(), so the check in closeEvent applies to it as well.
void FormCHART::reject() { close(); }

void FormCHART::closeEvent(QCloseEvent* e) {
    // While the acquisition runs the close is refused and the status window is brought up.
    if (Shell.ChartAcquisitionRunning) {
        IOMsgBox("Please cancel the acquisition before closing the chart window",
                 MsgBox::Exclamation, "Chart");
        StatusAutoWindow().show();
        e->ignore();
        return;
    }
    // the window unloads: the graphs' data goes with it
    ChartUnLoadGraph();
    e->accept();
}

FormCHART& ChartWindow() {
    if (!chartWindow) {
        // ChartLoadForm runs only here, once for each window created.
        chartWindow = new FormCHART;
        ChartLoadForm(*chartWindow);
    }
    return *chartWindow;
}

bool ChartWindowExists() { return chartWindow != nullptr; }

void DestroyChartWindow() {
    delete chartWindow;
    chartWindow = nullptr;
}

void ChartLoadForm(FormCHART& form) {
    // Every scaler's width is reset to 20 points, whatever the previous window held.
    for (int scaler = 1; scaler <= MaxScalers; ++scaler) Chart.ChartVisiblePoints[scaler] = 20;
    Chart.ChartMaxPoints = 200;
    for (int row = 0; row < FormCHART::kRows; ++row) {
        // Enlarging and then restoring each row leaves the normal layout: rows past visibleRows()
        // hidden, Print hidden and no graph enlarged. enlarged_ is not changed, because
        // graphClicked is bypassed.
        form.ChartToggleGraph(true, row);
        form.ChartToggleGraph(false, row);
        form.VScrollChart[row]->setValue(Chart.ChartVisiblePoints[row + 1]);
    }
    const int n = ScalersInUse();
    for (int scaler = 1; scaler <= n; ++scaler) {
        // An interval left at zero takes the remembered value, and failing that the peak count
        // time divided by ten (10 gives 1).
        if (Chart.ChartIntervals[scaler] == 0.0f)
            Chart.ChartIntervals[scaler] = ChartRememberedInterval(scaler);
        if (Chart.ChartIntervals[scaler] == 0.0f)
            Chart.ChartIntervals[scaler] = Settings.OnPeakCountTime / 10.0f;
        form.TextCountTime[scaler - 1]->setText(NumberText(Chart.ChartIntervals[scaler]).trimmed());
    }
    // rows beyond the last scaler are not shown, but at least three are
    form.resize(form.width(), form.sizeHint().height());
}

void ChartUpdateForm() {
    // Calls ChartWindow, so it creates the window if none exists yet.
    RunProcedure("ChartUpdateForm", [] {
        FormCHART& form = ChartWindow();
        const bool running = Shell.ChartAcquisitionRunning;
        form.CommandStart->setEnabled(!running);
        form.CommandClose->setEnabled(!running);
        form.CommandExport->setEnabled(!running);
        form.CommandPrint->setEnabled(!running);
        form.CommandStop->setEnabled(running);
    });
}

void ChartInitGraph(int scaler) {
    RunProcedure("ChartInitGraph", [&] {
        FormCHART& form = ChartWindow();
        const int row = scaler - 1;
        // start() empties the series and marks it as taking part in the export; the range is then
        // reset to 1..visible points (1..20 by default).
        Chart.Series[scaler].start();
        form.VScrollChart[row]->setValue(Chart.ChartVisiblePoints[scaler]);
        form.showRangeEndingAt(row, Chart.ChartVisiblePoints[scaler]);
        form.GraphChart[row]->setEnabled(true);
        form.redrawGraph(row);
    });
}

void ChartUpdateGraph(int scaler, float counts) {
    RunProcedure("ChartUpdateGraph", [&] {
        if (Shell.DebugMode)
            IOWriteLog("Chart Graph Data: Scaler=" + NumberText(scaler) +
                       ", XData=" + NumberText(counts));
        ChartSeries& series = Chart.Series[scaler];
        series.append(counts);
        const int64_t k = series.size();
        // The int32 count stops at INT32_MAX while the series itself keeps growing.
        Chart.ChartPointCounts[scaler] = static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
        // The y bounds can only widen here; redrawGraph builds its axis from them.
        if (counts < Chart.ChartYMin[scaler]) Chart.ChartYMin[scaler] = counts;
        if (counts > Chart.ChartYMax[scaler]) Chart.ChartYMax[scaler] = counts;
        // Points are still recorded when there is no window, and this path never creates one,
        // unlike ChartUpdateForm.
        if (!ChartWindowExists()) return;
        FormCHART& form = ChartWindow();
        form.showRangeEndingAt(scaler - 1, k);
        form.redrawGraph(scaler - 1);
    });
}

void ChartUnLoadGraph() {
    // clear() also drops the started flag, so no graph takes part in an export until it is started
    // again.
    for (int scaler = 1; scaler <= MaxScalers; ++scaler) Chart.Series[scaler].clear();
    // With no window there is nothing to redraw, and ChartWindow is not called, so none is
    // created.
    if (!ChartWindowExists()) return;
    FormCHART& form = ChartWindow();
    for (int row = 0; row < FormCHART::kRows; ++row) {
        form.showRangeEndingAt(row, Chart.ChartVisiblePoints[row + 1]);
        form.redrawGraph(row);
    }
}
