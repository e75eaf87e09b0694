// A booted system in a graphics mode, and the pixels as the adapter holds
// them: read straight from the VGA's planes (not through the drivers), so
// that what a word drew is checked against the video memory itself.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "devices/graphics_state.h"
#include "platform/devices/vga_memory.h"
#include "platform/devices/vga_registers.h"
#include "tests/support/compiler_session.h"

namespace kalvo::testing {

struct ModeCase {
    const char* word;  // with its parameter for 800x600x16
    int width, height, bytes_per_line;
    bool linear;
};

inline const ModeCase all_graphics_modes[] = {
    {"320x200x16", 320, 200, 40, false},  {"640x200x16", 640, 200, 80, false},
    {"640x350x4", 640, 350, 80, false},   {"640x350x16", 640, 350, 80, false},
    {"640x480x2", 640, 480, 80, false},   {"640x480x16", 640, 480, 80, false},
    {"320x200x256", 320, 200, 320, true}, {"0x6A 800x600x16", 800, 600, 100, false},
};

using Pixels = std::set<std::pair<int, int>>;

class GraphicsSession {
public:
    GraphicsSession() { s.line("graphics"); }

    void line(const std::string& source) { s.line(source.c_str()); }
    Stack run(const std::string& source) { return s.run_line(source.c_str()); }

    void select(const ModeCase& m) {
        mode_ = m;
        run(std::string(m.word) + " 0 clear");
    }

    // The colour of a pixel of page 0 from the planes.
    int pixel(int x, int y) const {
        if (mode_.linear) {
            uint32_t offset = uint32_t(y * 320 + x);
            return platform::vga_plane(int(offset & 3))[offset];
        }
        uint32_t offset = uint32_t(y * mode_.bytes_per_line + x / 8);
        int bit = 7 - (x & 7), colour = 0;
        for (int p = 3; p >= 0; --p) colour = colour << 1 | ((platform::vga_plane(p)[offset] >> bit) & 1);
        return colour;
    }

    // The pixels of a rectangle that are not colour 0.
    Pixels lit(int x0, int y0, int x1, int y1) const {
        Pixels out;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (pixel(x, y)) out.insert({x, y});
        return out;
    }
    int lit_count() const { return int(lit(0, 0, mode_.width - 1, mode_.height - 1).size()); }

    const ModeCase& mode() const { return mode_; }
    CompilerSession s;

private:
    ModeCase mode_{};
};

}  // namespace kalvo::testing
