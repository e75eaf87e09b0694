// The drawing words in every mode, checked against the video memory's
// planes: lines of every octant and the ties, boxes with and without fill
// and clipping, the 16-bit coordinates of bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/builtin_variables.h"
#include "platform/process/memory_map.h"
#include "tests/support/graphics_session.h"
#include "tests/support/run_program.h"

namespace {

using namespace kalvo;
using kalvo::testing::GraphicsSession;
using kalvo::testing::ModeCase;
using kalvo::testing::Pixels;
using kalvo::testing::all_graphics_modes;

// Each number is followed by a blank, so a word can be appended straight after it: {6, 10, 10, 12,
// 1} gives "6 10 10 12 1 ", ready for "line".
std::string numbers(std::initializer_list<int> v) {
    std::string out;
    for (int n : v) out += std::to_string(n) + " ";
    return out;
}

// Lines from (x1, y1) to (x2, y2) around an origin that makes them cross a
// byte of the planes, with the pixels worked out by hand.
struct LineCase {
    const char* what;
    int x1, y1, x2, y2;
    // Relative to the same origin as the end points; the test shifts both by the same amount.
    Pixels expected;
};

// The "drawn back" rows expect the same pixels as their forward rows, so the result must not
// depend on which end comes first. Where the exact line passes midway between two pixels, the one
// farther from the left end is expected: from (0, 0) to (4, 2) the line is at y 0.5 for x 1, and
// the pixel is (1, 1); from (0, 2) to (4, 0) it is at 1.5, and the pixel is again (1, 1).
const LineCase line_cases[] = {
    {"x-major, y down", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {"x-major, y down, drawn back", 4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {"x-major, y up", 0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
    {"x-major, y up, drawn back", 4, 0, 0, 2, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
    {"y-major, x right", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    {"y-major, x right, drawn back", 2, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    {"y-major, x right, y up", 0, 4, 2, 0, {{0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
    {"y-major, y up, drawn back", 2, 0, 0, 4, {{0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
    {"tie, down", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"tie, up", 3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {"horizontal, drawn back", 9, 1, 0, 1,
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
    {"vertical, drawn back", 2, 3, 2, 0, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
    {"one point", 3, 3, 3, 3, {{3, 3}}},
};

class GraphicsWords : public ::testing::Test {
protected:
    // Settings such as the clip rectangle and the write mode last from one run to the next within
    // a test, so the order of the runs matters.
    GraphicsSession g;
};

TEST_F(GraphicsWords, LinesOfEveryOctantAndTheTiesInEveryMode) {
    const int ox = 6, oy = 10;  // x 6..15 crosses the byte at 8
    for (const ModeCase& m : all_graphics_modes) {
        for (const LineCase& c : line_cases) {
            SCOPED_TRACE(std::string(m.word) + ": " + c.what);
            // Selected again for each line, not once per mode: the comparison below is exact, so
            // pixels left from the previous line would fail it.
            g.select(m);
            // The first case becomes "6 10 10 12 1 line". Colour 1 can be shown even in a
            // two-colour mode.
            g.run(numbers({c.x1 + ox, c.y1 + oy, c.x2 + ox, c.y2 + oy, 1}) + "line");
            Pixels shifted;
            for (auto [x, y] : c.expected) shifted.insert({x + ox, y + oy});
            EXPECT_EQ(g.lit(0, 0, 40, 40), shifted);
        }
    }
}

TEST_F(GraphicsWords, HlineAndVlineAreLinesAndTheColourReachesEveryPlane) {
    for (const ModeCase& m : all_graphics_modes) {
        SCOPED_TRACE(m.word);
        g.select(m);
        // hline takes the row first and vline the column first: row 5 from x 3 to 12 in colour 9,
        // then column 20 from y 2 to 6 in colour 13. Both ends are drawn, and the two lines don't
        // meet, so the counts 10 and 5 simply add up.
        g.run("5 3 12 9 hline 20 2 6 13 vline");
        EXPECT_EQ(g.lit(0, 0, 30, 30).size(), 10u + 5u);
        EXPECT_EQ(g.pixel(3, 5), 9);
        EXPECT_EQ(g.pixel(20, 6), 13);
        // Reads the same two pixels through the word, which must agree with the look into the
        // planes above. The stack is compared with the oldest cell first.
        EXPECT_EQ(g.run("3 5 GetPixel 20 6 GetPixel"), (kalvo::testing::Stack{9, 13}));
    }
}

TEST_F(GraphicsWords, BoxOrdersCornersClipsAndDrawsNothingUnfilled) {
    for (const ModeCase& m : all_graphics_modes) {
        SCOPED_TRACE(m.word);
        g.select(m);
        g.run("10 10 5 5 3 FILLED box");
        Pixels square = g.lit(0, 0, 40, 40);
        // Both corners belong to the box: 5 to 10 is 6 pixels each way, 6 x 6 = 36.
        EXPECT_EQ(square.size(), 36u);
        EXPECT_TRUE(square.count({5, 5}) && square.count({10, 10}));
        g.run("0 clear 5 5 10 10 3 FILLED box");
        EXPECT_EQ(g.lit(0, 0, 40, 40), square) << "the corners in either order";
        // The clip rectangle includes its edges too, so 5 to 7 remains in each direction: 3 x 3 =
        // 9 pixels. It stays in force for the boxes that follow until it is opened again below.
        g.run("0 clear 0 0 7 7 clip 10 10 5 5 3 FILLED box");
        Pixels clipped = g.lit(0, 0, 40, 40);
        EXPECT_EQ(clipped.size(), 9u);
        EXPECT_TRUE(clipped.count({5, 5}) && clipped.count({7, 7}));
        g.run("0 clear 5 5 10 10 3 NOTFILLED box");
        EXPECT_EQ(g.lit_count(), 0) << "an unfilled box draws nothing";
        // One box starts at 8, the first pixel past the clip edge at 7; the other ends at -1, the
        // last one before 0.
        g.run("8 8 20 20 3 FILLED box -9 -9 -1 -1 3 FILLED box");
        EXPECT_EQ(g.lit_count(), 0) << "wholly outside the clip rectangle";
        // The clip rectangle is still 0 to 7 here; without opening it to the whole screen the next
        // box could not fill more than 64 pixels.
        std::string all = numbers({0, 0, m.width - 1, m.height - 1}) + "clip ";
        // Each corner fits in 16 signed bits, but the width of 60001 does not, so a size computed
        // in 16 bits before clamping would go wrong.
        g.run(all + "-30000 -30000 30000 30000 2 FILLED box");
        EXPECT_EQ(g.lit_count(), m.width * m.height) << "clamped to the screen";
    }
}

TEST_F(GraphicsWords, AModeWordSetsTheValuesTheClipAndCopy) {
    g.run("640x480x16");
    EXPECT_EQ(g.run("#gcols #grows #gcolors"), (kalvo::testing::Stack{640, 480, 16}));
    EXPECT_EQ(graphics.clip.x0, 0);
    EXPECT_EQ(graphics.clip.y1, 479);
    // Leaves XOR switched on, so that the mode word on the next line has something to reset.
    g.run("gmode_xor 9 0 4 SetPixel 9 0 GetPixel");
    g.run("640x480x16");
    EXPECT_EQ(graphics.mode.write_mode, gmode_copy) << "a mode word resets the write mode";
    EXPECT_GT(graphics.blanking_count, 0u) << "the blanking period was measured";
    g.run("320x200x256");
    EXPECT_EQ(g.run("#gcols #grows #gcolors"), (kalvo::testing::Stack{320, 200, 256}));
}

TEST_F(GraphicsWords, WriteModesGoThroughTheLogicUnit) {
    g.select(all_graphics_modes[5]);
    EXPECT_EQ(g.run("9 0 4 SetPixel 9 0 GetPixel"), (kalvo::testing::Stack{4}));
    EXPECT_EQ(g.run("gmode_xor 9 0 4 SetPixel 9 0 GetPixel"), (kalvo::testing::Stack{0}));
    // The pixel is set to 6 in copy mode first, then 6 AND 3 = 2. The next line builds on that 2:
    // 2 OR 8 = 10.
    EXPECT_EQ(g.run("gmode_copy 9 0 6 SetPixel gmode_and 9 0 3 SetPixel 9 0 GetPixel"), (kalvo::testing::Stack{2}));
    EXPECT_EQ(g.run("gmode_or 9 0 8 SetPixel 9 0 GetPixel"), (kalvo::testing::Stack{10}));
    // Drawing the same line twice in XOR restores what was there: 0 XOR 5 XOR 5 = 0 at x 10.
    EXPECT_EQ(g.run("gmode_xor 0 0 20 0 5 line 0 0 20 0 5 line gmode_copy 10 0 GetPixel"),
              (kalvo::testing::Stack{0}));
    // Had clear obeyed XOR, the pixel would read 5 XOR 1 = 4 instead of 1.
    EXPECT_EQ(g.run("5 clear gmode_xor 1 clear gmode_copy 0 0 GetPixel"), (kalvo::testing::Stack{1}))
        << "clear ignores the write mode";
    g.select(all_graphics_modes[6]);
    // 200 XOR 255 = 55, a result that needs all eight bits of the pixel.
    EXPECT_EQ(g.run("3 199 200 SetPixel gmode_xor 3 199 255 SetPixel gmode_copy 3 199 GetPixel"),
              (kalvo::testing::Stack{55}));
    EXPECT_EQ(g.run("319 199 77 SetPixel 319 199 GetPixel"), (kalvo::testing::Stack{77}))
        << "the bottom rows of 320x200x256";
}

TEST_F(GraphicsWords, CoordinatesFarOffTheScreenStayInTheVideoMemory) {
    auto* text = reinterpret_cast<volatile uint8_t*>(uintptr_t(platform::text_screen_base));
    // The 256 bytes just under the graphics memory, where an offset that turns slightly negative
    // would write.
    auto* below = reinterpret_cast<volatile uint8_t*>(uintptr_t(platform::graphics_memory_base - 0x100));
    uint8_t text_before[256], below_before[256];
    for (int i = 0; i < 256; ++i) text_before[i] = text[i], below_before[i] = below[i];
    for (const ModeCase& m : all_graphics_modes) {
        SCOPED_TRACE(m.word);
        g.select(m);
        // The line spans 60000 pixels each way, more than a signed 16-bit difference can hold.
        g.run("-30000 -30000 30000 30000 7 line 32767 32767 7 SetPixel -1 -1 7 SetPixel");
        // These values don't fit in 16 bits. Cut to their low halves, 0x7FFFFFFF is -1, 0x80000000
        // is 0 and 70000 is 4464, so what looks far away can come out near the screen.
        g.run("0x7FFFFFFF 5 0x80000000 9 7 line 70000 -70000 7 SetPixel 5 -32768 32767 7 hline");
        g.run("1 SelectGPage -5 -5 5000 5000 7 line 0 SelectGPage");
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(text[i], text_before[i]) << "text memory byte " << i;
        EXPECT_EQ(below[i], below_before[i]) << "low memory byte " << i;
    }
}

TEST_F(GraphicsWords, PagesOf640x350x16AreHalvesOfThePlanes) {
    // Page 0 is cleared first, so that the 0 read there at the end shows that the pixel went to
    // page 1 alone.
    EXPECT_EQ(g.run("640x350x16 0 clear 1 SelectGPage 0 clear 3 4 9 SetPixel 3 4 GetPixel 0 SelectGPage 3 4 GetPixel"),
              (kalvo::testing::Stack{9, 0}));
    // Row 4 starts 4 x 80 bytes into the page, at 640 / 8 bytes a row. x 3 is bit 7 - 3 = 4 of the
    // first byte, mask 10h, and colour 9 has bit 0 set, so plane 0 holds it.
    EXPECT_EQ(platform::vga_plane(0)[0x8000 + 4 * 80] & 0x10, 0x10) << "page 1 starts at 8000h";
    EXPECT_EQ(g.run("1 SelectGPage 3 4 GetPixel 0 SelectGPage 3 4 GetPixel"), (kalvo::testing::Stack{9, 0}));
    // Page 0 was selected last, so reading the 9 below proves that >page moved the drawing page
    // along with the display.
    g.run("screen 1 >page graphics");
    EXPECT_EQ(platform::vga_display_start(), 0x8000) << "page> shows page 1";
    EXPECT_EQ(g.run("3 4 GetPixel"), (kalvo::testing::Stack{9})) << "and draws on it";
    g.run("screen 0 >page graphics");
}

// A box as large as 16-bit corners make it (the clip rectangle opened to
// match) draws for a minute; the break key stops it between two rows.
TEST(GraphicsBreak, TheBreakKeyStopsALargeBox) {
    // Shorter than the time the whole box takes, so a break that is not noticed shows up as a
    // timeout.
    kalvo::testing::RunSetup bounded;
    bounded.limit_ms = 20000;
    // The break character and the "1" after it are in separate literals because a hex escape takes
    // in all the hex digits that follow: "\x031" would be the single character 31h.
    auto r = kalvo::testing::run_program(
        KALVO_BIN, {"-m200"}, {},
        "graphics 320x200x256 -32768 -32768 32767 32767 clip\n"
        "-32768 -32768 32767 32767 15 FILLED box\n\x03"
        "1 2 + .\n",
        bounded);
    ASSERT_FALSE(r.timed_out) << r.output;
    EXPECT_NE(r.output.find("Ctrl-Break."), std::string::npos) << r.output;
    // The echoed line followed by its result 3: the program still takes input after the break.
    EXPECT_NE(r.output.find("1 2 + . 3"), std::string::npos) << r.output;
}

}  // namespace
