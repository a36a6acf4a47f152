#include "displays/chart_output.h"

#include <qcustomplot.h>

#include <QFile>
#include <QPrinter>
#include <span>

#include "config/settings.h"
#include "displays/chart_export.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/output_services.h"

namespace {

std::span<const ChartSeries> scalerSeries() {
    const int n = ScalersInUse();
    return std::span<const ChartSeries>(Chart.Series).subspan(1, static_cast<size_t>(n));
}

struct DefaultPointerOnExit {
    ~DefaultPointerOnExit() { SetDefaultPointer(); }
};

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
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw RuntimeFailure("Cannot write " + path + ": " + file.errorString());
        // a full disk shows up on the write, the flush or the close
        if (file.write(text) != text.size() || !file.flush())
            throw RuntimeFailure("Cannot write " + path + ": " + file.errorString());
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
        QCPPainter painter;
        if (!painter.begin(&printer)) throw RuntimeFailure("The printer could not be started");
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        // the graph fills the printable page at the printer's resolution
        const double scale =
            std::min(page.width() / graph->width(), page.height() / graph->height());
        painter.scale(scale, scale);
        graph->toPainter(&painter, static_cast<int>(page.width() / scale),
                         static_cast<int>(page.height() / scale));
        if (!painter.end()) throw RuntimeFailure("The print job could not be finished");
    });
}
