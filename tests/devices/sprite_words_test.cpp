// Sprites in every planar mode, checked against the planes: the rendered
// picture, XOR drawing that vanishes the second time and leaves the
// background under colour 0, and init_sprite leaving the screen's corner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/graphics_session.h"

namespace {

using kalvo::testing::GraphicsSession;
using kalvo::testing::ModeCase;
using kalvo::testing::all_graphics_modes;

// A 3 x 2 sprite: '.' colour 0, 'X' yellow, 'o' blue.
const char* define_sprite =
    "3 2 sprite sp '. 0 sp >color_sprite 'X 14 sp >color_sprite 'o 1 sp >color_sprite "
    "0 \" .Xo\" sp >sprite 1 \" oX.\" sp >sprite";

std::vector<int> block(GraphicsSession& g, int x0, int y0, int w, int h) {
    std::vector<int> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) out.push_back(g.pixel(x, y));
    return out;
}

class SpriteWords : public ::testing::Test {
protected:
    GraphicsSession g;
};

TEST_F(SpriteWords, DrawnTwiceInXorASpriteVanishesInEveryPlanarMode) {
    for (const ModeCase& m : all_graphics_modes) {
        if (m.linear) continue;
        SCOPED_TRACE(m.word);
        g.select(m);
        g.run(define_sprite);
        g.run("sp init_sprite 101 50 sp draw_sprite");
        // Colours as the mode keeps them: 2- and 4-colour modes still have
        // four planes behind them.
        EXPECT_EQ(block(g, 101, 50, 3, 2), (std::vector<int>{0, 14, 1, 1, 14, 0}));
        g.run("0 clear 90 40 120 60 6 FILLED box");
        std::vector<int> background = block(g, 95, 45, 20, 10);
        g.run("gmode_xor 101 50 sp draw_sprite");
        EXPECT_EQ(g.pixel(101, 50), 6) << "colour 0 leaves the background";
        EXPECT_EQ(g.pixel(102, 50), 6 ^ 14);
        g.run("101 50 sp draw_sprite gmode_copy");
        EXPECT_EQ(block(g, 95, 45, 20, 10), background);
    }
}

TEST_F(SpriteWords, InitSpriteLeavesTheCornerAndTheWriteModeInAnyWriteMode) {
    g.select(all_graphics_modes[5]);
    g.run("0 0 7 7 9 FILLED box 1 1 4 SetPixel");
    std::vector<int> corner = block(g, 0, 0, 8, 8);
    for (const char* mode : {"gmode_xor", "gmode_and", "gmode_or"}) {
        SCOPED_TRACE(mode);
        g.run(std::string(define_sprite) + " " + mode + " sp init_sprite");
        EXPECT_EQ(block(g, 0, 0, 8, 8), corner);
        g.run("gmode_copy");
    }
    g.run("gmode_xor sp init_sprite");
    EXPECT_EQ(kalvo::graphics.mode.write_mode, kalvo::gmode_xor) << "restored";
    g.run("gmode_copy 200 100 sp draw_sprite");
    EXPECT_EQ(block(g, 200, 100, 3, 2), (std::vector<int>{0, 14, 1, 1, 14, 0}))
        << "rendered in copy whatever the write mode";
}

}  // namespace
