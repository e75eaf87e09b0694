// The one renderer of the screen's picture: what the adapter displays now
// (the text page through the font, or the graphics planes through the
// attribute controller and the DAC) as 8-bit RGB, for the window, the
// terminal's graphics preview and the PNG dump.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// The largest picture: 800 x 600 graphics; text is at most 132 x 8 wide
// and 50 x 8 or 25 x 16 lines high.
constexpr int frame_max_width = 132 * 8, frame_max_height = 600;
constexpr int frame_max_bytes = frame_max_width * frame_max_height * 3;

struct FrameInfo {
    int width, height;  // 0 x 0 when the page cannot be shown right now
    bool graphics;
    uint8_t mode;  // the BIOS mode number
};

// Renders into rgb (frame_max_bytes; rows top to bottom, red, green, blue).
// Reads the adapter only; safe from the front ends' threads and, with the
// fonts loaded beforehand, from the exit path.
FrameInfo render_picture(uint8_t* rgb);

// "12h 640x480" for the mode lines of the dump and the preview.
int describe_mode(const FrameInfo& f, char* out, int size);

}  // namespace kalvo::platform
