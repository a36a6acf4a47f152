#pragma once
// Export Data and Print of the strip chart window.

#include <QString>

class QCustomPlot;

// Export Data: asks for a file name and writes every graph's points to it.
void ChartSaveData();
// Writes the export file to `path` (the layout of chart_export.h).
void ChartWriteData(const QString& path);
// Print: prints the enlarged graph.
void ChartPrint();
// Prints one graph filling the printable page.
void ZoomPrintGraph(QCustomPlot* graph);
