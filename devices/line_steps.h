// The drivers' line: Bresenham's steps on the major axis with the end points
// ordered so that x increases. x-major when |dy| < |dx|, y-major otherwise
// (so ties, the diagonals, go y-major); d := 2 minor - major, and after each
// pixel the major axis advances, the minor one too when d >= 0 (d += 2
// (minor - major)), else d += 2 minor; major + 1 pixels, both end points
// included. Worked example: (0, 0) to (4, 2) gives (0,0) (1,1) (2,1) (3,2)
// (4,2), and (4, 2) to (0, 0) the same pixels.
#pragma once
#include <cstdint>
#include <utility>

namespace kalvo {

template <class Plot>
void line_steps(int x1, int y1, int x2, int y2, Plot plot) {
    if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
    int dx = x2 - x1, dy = y2 - y1;
    int step = dy < 0 ? -1 : 1, minor_y = dy < 0 ? -dy : dy;
    if (minor_y < dx) {
        int d = 2 * minor_y - dx, y = y1;
        for (int x = x1; x <= x2; ++x) {
            plot(x, y);
            if (d >= 0) y += step, d += 2 * (minor_y - dx);
            else d += 2 * minor_y;
        }
    } else {
        int d = 2 * dx - minor_y, x = x1, y = y1;
        for (int i = 0; i <= minor_y; ++i, y += step) {
            plot(x, y);
            if (d >= 0) ++x, d += 2 * (dx - minor_y);
            else d += 2 * dx;
        }
    }
}

}  // namespace kalvo
