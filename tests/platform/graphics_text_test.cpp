// The video BIOS's text in graphics modes: cells painted into the planes
// (foreground on colour 0, XOR with attribute bit 7), 256 colours one byte
// a pixel, and scrolling that moves the pixel rows with the text.
#include <gtest/gtest.h>

#include "platform/bios/graphics_text.h"
#include "platform/bios/video_bios.h"
#include "platform/devices/vga_memory.h"

namespace kalvo::platform {
namespace {

// A glyph with its left half set on every line, so that the pixels show
// exactly where the cell went.
const uint8_t* half_glyph(uint8_t ch, int) {
    static const uint8_t left[32] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,
                                     0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,
                                     0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    static const uint8_t blank[32] = {};
    return ch == ' ' ? blank : left;
}

int planar_colour(uint32_t offset, int bit) {
    int c = 0;
    for (int p = 3; p >= 0; --p) c = c << 1 | ((vga_plane(p)[offset] >> bit) & 1);
    return c;
}

class GraphicsText : public ::testing::Test {
protected:
    void SetUp() override {
        video_init();
        video_set_glyph_source(half_glyph);
    }
    void TearDown() override {
        video_set_glyph_source(nullptr);
        video_set_mode(0x03);
    }
};

TEST_F(GraphicsText, CellsArePaintedInThePlanes) {
    video_set_mode(0x12);  // 80 x 30 cells of 8 x 16
    video_set_cursor(0, 2, 1);
    video_put_char(0, 'A', 0x0E);
    uint32_t top = 16 * 80 + 2, bottom = (16 + 15) * 80 + 2;
    EXPECT_EQ(planar_colour(top, 7), 14);
    EXPECT_EQ(planar_colour(bottom, 4), 14);
    EXPECT_EQ(planar_colour(top, 3), 0) << "the glyph's other pixels take colour 0";
    video_set_cursor(0, 2, 1);
    video_put_char(0, 'A', 0x80 | 0x0E);
    EXPECT_EQ(planar_colour(top, 7), 0) << "attribute bit 7 XORs the glyph";
}

TEST_F(GraphicsText, ScrollingMovesThePixelRows) {
    video_set_mode(0x12);
    video_set_cursor(0, 0, 29);
    video_put_char(0, 'B', 0x09);
    EXPECT_EQ(planar_colour(29 * 16 * 80, 7), 9);
    video_put_char(0, '\n', -1);  // the last row: the screen scrolls up
    EXPECT_EQ(planar_colour(28 * 16 * 80, 7), 9) << "one row up";
    EXPECT_EQ(planar_colour(29 * 16 * 80, 7), 0) << "the new row is cleared";
    video_scroll(true, 0, 0x07, 0, 0, 29, 79);
    EXPECT_EQ(planar_colour(28 * 16 * 80, 7), 0) << "a window scrolled by 0 is cleared";
}

TEST_F(GraphicsText, TwoHundredFiftySixColoursTakeTheAttributeAsTheColour) {
    video_set_mode(0x13);  // 40 x 25 cells of 8 x 8
    video_set_cursor(0, 1, 1);
    video_put_char(0, 'C', 0x2A);
    uint32_t first = 8 * 320 + 8;
    EXPECT_EQ(vga_plane(int(first & 3))[first], 0x2A);
    EXPECT_EQ(vga_plane(int((first + 4) & 3))[first + 4], 0) << "the glyph's right half";
}

TEST_F(GraphicsText, WithoutGlyphsTheMemoryIsLeftAlone) {
    video_set_glyph_source(nullptr);
    video_set_mode(0x12);
    video_put_char(0, 'A', 0x0F);
    EXPECT_EQ(planar_colour(0, 7), 0);
}

}  // namespace
}  // namespace kalvo::platform
