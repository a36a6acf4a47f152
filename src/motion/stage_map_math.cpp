/*
 * Maps linearly both ways, with y flipped: for width 100, xmin 0 and xmax 10, wx 25 gives x 2.5.
 */
#include "motion/stage_map_math.h"

StagePoint StageMapWindowToStage(const StageMapGeometry& g, double wx, double wy) {
    return {g.xmin + wx / g.width * (g.xmax - g.xmin),
            g.ymin + (g.height - wy) / g.height * (g.ymax - g.ymin)};
}

StagePoint StageMapStageToWindow(const StageMapGeometry& g, double sx, double sy) {
    return {g.width * (sx - g.xmin) / (g.xmax - g.xmin),
            g.height - g.height * (sy - g.ymin) / (g.ymax - g.ymin)};
}
