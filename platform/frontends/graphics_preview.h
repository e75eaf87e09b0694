// The terminal's view of a graphics mode: the picture scaled into the
// terminal in half-block cells (the upper half in the foreground colour,
// the lower in the background), 24-bit colour, and a last row that names
// the mode. Only the cells that changed are written again.
#pragma once

#include "platform/frontends/screen_render.h"

namespace kalvo::platform {

struct PreviewShadow {
    static constexpr int max_cells = 512 * 256;
    uint32_t top[max_cells], bottom[max_cells];  // 0xRRGGBB shown; bit 24: unknown
    int cols = 0, rows = 0, width = 0, height = 0;
    bool valid = false;
};

// Draws the displayed graphics picture on a terminal of term_cols x
// term_rows (at least 2 x 2). Returns false when the adapter shows text.
bool preview_graphics(PreviewShadow& shadow, TerminalOutput& out, int term_cols, int term_rows);

}  // namespace kalvo::platform
