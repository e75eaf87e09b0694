// The vertical-blanking wait of the palette work, on the CRT controller's
// input-status register (its base port from the BIOS data area at
// 0040:0063, plus 6). Bit 0 is set whenever the display is disabled (every
// horizontal blank and the whole vertical blank), bit 3 during the
// vertical retrace.
#pragma once
#include <cstdint>

namespace kalvo {

// Counts the polls of one display-disabled period after a vertical retrace
// and the next active display: the calibration count is twice that.
uint32_t calibrate_blanking();

// Waits until the display is active, then measures display-disabled
// periods against the count: the first that outlasts it is the vertical
// blank, and the wait returns inside it; after a few frames' worth of polls
// without one it returns anyway.
void wait_vertical_blank(uint32_t count);

}  // namespace kalvo
