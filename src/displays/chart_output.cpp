#include "displays/chart_output.h"

#include <qcustomplot.h>

#include <QFile>
#include <QPrinter>
#include <span>

#include "config/settings.h"
#include "displays/chart_export.h"
#include "displays/chart_record_file.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/output_services.h"

namespace {

std::span<const ChartSeries> scalerSeries() {
    const int n = ScalersInUse();
    return std::span<const ChartSeries>(Chart.Series).subspan(1, static_cast<size_t>(n));
}

struct DefaultPointerOnExit {
    ~DefaultPointerOnExit() { SetDefaultPointer(); }
};

// The graph as it is printed: screen fonts are sized in points, which the
// printer would resolve at its own resolution and the page scale would then
// enlarge a second time, so the printout uses pixel-sized fonts at the
// screen's scale, axis titles and more ticks. The screen look comes back
// afterwards.
class PrintLook {
  public:
    explicit PrintLook(QCustomPlot& graph) : graph_(graph) {
        for (QCPAxis* axis : {graph.xAxis, graph.yAxis}) {
            saved_.push_back({axis, axis->label(), axis->labelFont(), axis->tickLabelFont(),
                              axis->ticker()->tickCount()});
            axis->setLabelFont(PixelFont(graph.font(), 14));
            axis->setTickLabelFont(PixelFont(graph.font(), 13));
            axis->ticker()->setTickCount(10);
        }
        graph.xAxis->setLabel("Point");
        graph.yAxis->setLabel("Counts");
        // room above and right of the axes for the labels of the end ticks
        margins_ = graph.axisRect()->margins();
        graph.axisRect()->setMargins(QMargins(0, 24, 24, 0));
    }
    ~PrintLook() {
        for (const Saved& s : saved_) {
            s.axis->setLabel(s.label);
            s.axis->setLabelFont(s.labelFont);
            s.axis->setTickLabelFont(s.tickLabelFont);
            s.axis->ticker()->setTickCount(s.tickCount);
        }
        graph_.axisRect()->setMargins(margins_);
        graph_.replot(QCustomPlot::rpQueuedReplot);
    }

  private:
    static QFont PixelFont(QFont font, int pixels) {
        font.setPixelSize(pixels);
        return font;
    }
    struct Saved {
        QCPAxis* axis;
        QString label;
        QFont labelFont;
        QFont tickLabelFont;
        int tickCount;
    };
    QCustomPlot& graph_;
    std::vector<Saved> saved_;
    QMargins margins_;
};

// the size of the laid-out printout: a page seen at the screen's 96 dots an inch
constexpr double kLayoutDotsPerInch = 96.0;

}  // namespace

void ChartSaveData() {
    RunProcedure("ChartSaveData", [] {
        QString name;
        IOGetFileName(0, "DAT", name);
        if (Shell.ErrorFlag) return;
        ChartWriteData(name);
    });
}

void ChartWriteData(const QString& path) {
    RunProcedure("ChartWriteData", [&] {
        SetHourglassPointer();
        DefaultPointerOnExit restore;
        const auto series = scalerSeries();
        if (ChartExportLineCount(series) <= 0) {
            SetDefaultPointer();
            ReportFailure("ChartWriteData", "No graph data to write to disk");
            return;
        }
        const QByteArray text = ChartExportText(series);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw RuntimeFailure("Cannot write " + path + ": " + file.errorString());
        // a full disk shows up on a write, with the system's reason
        qsizetype written = 0;
        const QString reason = ChartWriteWholly(file, text, written);
        if (!reason.isEmpty()) throw RuntimeFailure("Cannot write " + path + ": " + reason);
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw RuntimeFailure("Cannot write " + path + ": " + file.errorString());
    });
}

void ChartPrint() {
    RunProcedure("ChartPrint", [] {
        const int row = Chart.ChartEnlargedGraph;
        if (row < 0 || row > 8) return;
        if (Chart.Series[row + 1].size() > 1) {
            ZoomPrintGraph(ChartWindow().GraphChart[row]);
        } else {
            ReportFailure("ChartPrint", "No Chart data to print");
        }
    });
}

void ZoomPrintGraph(QCustomPlot* graph) {
    RunProcedure("ZoomPrintGraph", [&] {
        QPrinter& printer = ProgramPrinter();
        const PrintFileForOneJob file(printer);
        // the print dialog: a printer, or the PDF file the user names
        PrinterDialogRequest request;
        request.options = 8;  // one page: no page numbers
        if (!DialogService::instance().printerDialog(printer, request)) {
            Shell.ErrorFlag = true;  // cancelled: nothing printed, nothing said
            return;
        }
        const PrintLook look(*graph);
        QCPPainter painter;
        if (!painter.begin(&printer))
            throw RuntimeFailure(file.path().isEmpty() ? "The printer could not be started"
                                                       : "Cannot write the file " + file.path());
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        // laid out at screen scale, then enlarged to fill the printable page
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        const double scale = printer.resolution() / kLayoutDotsPerInch;
        painter.scale(scale, scale);
        graph->toPainter(&painter, static_cast<int>(page.width() / scale),
                         static_cast<int>(page.height() / scale));
        if (!painter.end()) throw RuntimeFailure("The print job could not be finished");
        if (!file.path().isEmpty()) IOWriteLog("Graph printed to the file " + file.path());
    });
}
