#pragma once
// The stage map's coordinates: the picture fills the window, its left, right,
// bottom and top edges standing at the stage coordinates Xmin, Xmax, Ymin and
// Ymax of the picture (max may be below min: a reversed axis). Window y grows
// downwards, stage Y upwards.

struct StageMapGeometry {
    double width = 0.0;  // the window's inner size, in the units of the mouse positions
    double height = 0.0;
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;

    // false when the conversion has no answer (an empty window or picture edges that coincide)
    bool usable() const { return width > 0 && height > 0 && xmin != xmax && ymin != ymax; }
};

struct StagePoint {
    double x = 0.0;
    double y = 0.0;
};

// Window position to stage coordinates.
StagePoint StageMapWindowToStage(const StageMapGeometry& g, double wx, double wy);
// Stage coordinates to window position.
StagePoint StageMapStageToWindow(const StageMapGeometry& g, double sx, double sy);
