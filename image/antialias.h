// An anti-aliased line blended into a float plane (used to draw motion-blur paths).
#pragma once

#include "image/data_container.h"

namespace corvex::image {

// Draws the line from (x0, y0) to (x1, y1), in sample units (x along a row, y down the
// rows), with a two-sample-wide coverage: every touched sample becomes
// old * (1 - c) + value * c for its coverage c, evaluated in double and stored as float;
// overlapping plots at the endpoints blend one after the other. Shallow lines walk
// columns, steep lines (|dy| > |dx|) walk rows. Plots outside the plane are clamped onto
// its border samples. A line whose endpoints coincide draws a single dot; non-finite
// coordinates, coordinates beyond +-2^24 and an invalid container draw nothing.
void DrawAntialiasedLine(TDataContainer& container, double x0, double y0, double x1, double y1,
                         float value);

}  // namespace corvex::image
