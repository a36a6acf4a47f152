#include "displays/chart_acquisition.h"

void ChartStartChart() {}
void ChartDoChart() {}
void ChartDoChartTime(int, int) {}
void ChartStopChart() {}
