// Region buffers: the bitmap GetVideo writes, byte by byte, and PutVideo
// drawing it back in each planar mode and write mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/region_layout.h"
#include "tests/support/child_run.h"
#include "tests/support/graphics_session.h"

namespace {

using namespace kalvo;
using kalvo::testing::GraphicsSession;
using kalvo::testing::ModeCase;
using kalvo::testing::Stack;
using kalvo::testing::all_graphics_modes;

const uint8_t* bytes_at(int32_t address) { return reinterpret_cast<const uint8_t*>(uintptr_t(address)); }
uint32_t u32_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class RegionWords : public ::testing::Test {
protected:
    GraphicsSession g;
};

// A 10 x 3 picture at (13, 7): colours 1..15 across row 7, a single 9 at
// the right end of row 9.
void draw_picture(GraphicsSession& g) {
    for (int i = 0; i < 10; ++i) g.run(std::to_string(13 + i) + " 7 " + std::to_string(1 + i) + " SetPixel");
    g.run("22 9 9 SetPixel");
}

TEST_F(RegionWords, GetVideoWritesTheBitmapBottomRowFirst) {
    g.select(all_graphics_modes[5]);  // 640x480x16
    draw_picture(g);
    Stack r = g.run("10 3 VideoRegion pic 13 7 pic GetVideo pic");
    ASSERT_EQ(r.size(), 1u);
    const uint8_t* b = bytes_at(r[0]);
    EXPECT_EQ(u32_at(b + 0), 40u);
    EXPECT_EQ(u32_at(b + 4), 10u);
    EXPECT_EQ(u32_at(b + 8), 3u);
    EXPECT_EQ(b[12] | b[13] << 8, 1);
    EXPECT_EQ(b[14] | b[15] << 8, 4);
    EXPECT_EQ(u32_at(b + 16), 0u);
    EXPECT_EQ(u32_at(b + 20), 24u) << "row size 8 x 3 rows";
    for (int i = 24; i < 40; ++i) EXPECT_EQ(b[i], 0) << "header byte " << i;
    // Palette: the DAC colour of each attribute register, times 4, as
    // blue, green, red, 0. Mode 12h: colour 1 is DAC 1 (0, 0, 2Ah), colour
    // 6 DAC 14h (2Ah, 15h, 0), colour 15 DAC 3Fh (white).
    const uint8_t* pal = b + 40;
    EXPECT_EQ(std::vector<uint8_t>(pal + 4, pal + 8), (std::vector<uint8_t>{0xA8, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(pal + 24, pal + 28), (std::vector<uint8_t>{0, 0x54, 0xA8, 0}));
    EXPECT_EQ(std::vector<uint8_t>(pal + 60, pal + 64), (std::vector<uint8_t>{0xFC, 0xFC, 0xFC, 0}));
    // Pixels: row 9 first (only the 9 at its end), then row 8 (empty), then
    // row 7, two pixels a byte, the left one high, each row padded to 8.
    const uint8_t* px = b + 104;
    EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0x09, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(px + 8, px + 16), (std::vector<uint8_t>(8, 0)));
    EXPECT_EQ(std::vector<uint8_t>(px + 16, px + 24),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0, 0, 0}));
}

TEST_F(RegionWords, PutVideoDrawsTheRegionBackInEveryPlanarMode) {
    for (const ModeCase& m : all_graphics_modes) {
        if (m.linear) continue;
        SCOPED_TRACE(m.word);
        g.select(m);
        draw_picture(g);
        std::vector<int> before;
        for (int y = 7; y < 10; ++y)
            for (int x = 13; x < 23; ++x) before.push_back(g.pixel(x, y));
        g.run("10 3 VideoRegion pic 13 7 pic GetVideo 0 clear 29 40 pic PutVideo");
        std::vector<int> after;
        for (int y = 40; y < 43; ++y)
            for (int x = 29; x < 39; ++x) after.push_back(g.pixel(x, y));
        EXPECT_EQ(after, before) << "at an x that is not a byte boundary";
        EXPECT_EQ(g.lit_count(), 10 + 1) << "nothing beside the region";
        g.run("gmode_xor 29 40 pic PutVideo");
        EXPECT_EQ(g.lit_count(), 0) << "drawn again in XOR, the region vanishes";
        g.run("gmode_copy 7 7 25 15 5 FILLED box gmode_or 8 8 pic PutVideo");
        EXPECT_EQ(g.pixel(8 + 9, 10), 5 | 9) << "OR with the background";
        EXPECT_EQ(g.pixel(7, 7), 5) << "the box's pixel left of the region";
    }
}

TEST_F(RegionWords, PaletteLoadedOnlyOnRequest) {
    g.select(all_graphics_modes[5]);
    Stack r = g.run("2 1 VideoRegion pic 0 0 pic GetVideo pic");
    uint8_t* b = reinterpret_cast<uint8_t*>(uintptr_t(r[0]));
    b[40 + 4 * 1 + 2] = 0xFC;  // colour 1 turns red in the buffer's palette
    g.run("0 0 pic PutVideo");
    EXPECT_EQ(platform::vga_registers().dac[1][0], 0) << "PutVideo leaves the palette";
    graphics.drivers.put_region(0, 0, uint32_t(r[0]), true);
    EXPECT_EQ(platform::vga_registers().dac[1][0], 0x3F) << "the driver loads it when asked";
    EXPECT_EQ(platform::vga_registers().attribute[6], 6) << "and sets the attribute registers to 0..15";
}

// A calibration that counted the vertical blank itself (the process was
// put aside while it waited for a horizontal one) leaves a count that no
// blank outlasts: the palette's wait still gives up within a few frames.
TEST_F(RegionWords, GetVideoEndsWhenNoBlankOutlastsTheCalibration) {
    g.select(all_graphics_modes[5]);
    kalvo::testing::ChildRun r = kalvo::testing::run_in_child([&] {
        alarm(5);
        graphics.blanking_count = 0xFFFFFFF0u;
        g.run("10 3 VideoRegion pic 13 7 pic GetVideo");
    });
    EXPECT_TRUE(r.returned()) << "status " << r.status << ": " << r.output;
}

}  // namespace
