// The screen's picture as the programs write it: KALVO_SCREEN_DUMP with a
// ".png" name, and the text dump that names a graphics mode and writes its
// picture beside it; the PNG files decoded and checked pixel by pixel.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/frontends/png_file.h"
#include "tests/support/run_program.h"

namespace {

using kalvo::platform::png_read_rgb;
using kalvo::testing::ProgramRun;
using kalvo::testing::read_file;
using kalvo::testing::run_program;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// The default palette's colours, 6-bit DAC values widened to 8 bits.
const Rgb black{0, 0, 0}, blue{0, 0, 0xAA}, red{0xAA, 0, 0}, yellow{0xFF, 0xFF, 0x55}, white{0xFF, 0xFF, 0xFF};

class PictureDump : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kalvo-picture-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { (void)!system(("rm -rf " + dir).c_str()); }

    Picture run_to_png(const std::string& program, const std::string& name = "screen.png") {
        std::string path = dir + "/" + name;
        ProgramRun run = run_program(KALVO_BIN, {}, {"KALVO_SCREEN_DUMP=" + path}, program);
        EXPECT_EQ(run.errors, "");
        return decode(path);
    }
    static Picture decode(const std::string& path) {
        Picture p;
        p.rgb = png_read_rgb(path, p.width, p.height);
        return p;
    }
    std::string dir;
};

TEST_F(PictureDump, APngDumpHoldsThePlanarPicture) {
    // Below the rows of text that the session writes on the screen.
    Picture p = run_to_png("graphics 640x480x16 1 clear 10 320 50 320 14 line 100 400 109 404 4 FILLED box\r");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(p.at(639, 200), blue);
    EXPECT_EQ(p.at(639, 479), blue);
    EXPECT_EQ(p.at(10, 320), yellow);
    EXPECT_EQ(p.at(50, 320), yellow);
    EXPECT_EQ(p.at(51, 320), blue);
    EXPECT_EQ(p.at(100, 400), red);
    EXPECT_EQ(p.at(109, 404), red);
    EXPECT_EQ(p.at(110, 404), blue);
}

TEST_F(PictureDump, EveryModeHasItsSizeAndColours) {
    struct Case {
        const char* mode;
        int width, height;
        Rgb lit;
    } cases[] = {
        {"320x200x16", 320, 200, white},  {"640x200x16", 640, 200, white},  {"640x350x16", 640, 350, white},
        {"640x480x2", 640, 480, white},   {"320x200x256", 320, 200, white}, {"0x6A 800x600x16", 800, 600, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Picture p = run_to_png(std::string("graphics ") + c.mode + " 0 clear 3 150 15 SetPixel\r");
        ASSERT_EQ(p.width, c.width);
        ASSERT_EQ(p.height, c.height);
        EXPECT_EQ(p.at(3, 150), c.lit);
        EXPECT_EQ(p.at(4, 150), black);
    }
}

TEST_F(PictureDump, TheTextDumpNamesTheModeAndWritesThePictureBeside) {
    std::string program = "graphics 640x350x16 2 clear 0 200 20 210 4 line\r";
    std::string dump = dir + "/screen.txt";
    ProgramRun run = run_program(KALVO_BIN, {}, {"KALVO_SCREEN_DUMP=" + dump}, program);
    EXPECT_EQ(run.errors, "");
    std::string text = read_file(dump);
    std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    EXPECT_EQ(last, "graphics 10h 640x350 " + dir + "/screen.png\n");
    Picture beside = decode(dir + "/screen.png");
    Picture direct = run_to_png(program, "direct.png");
    ASSERT_EQ(beside.width, 640);
    EXPECT_EQ(beside.rgb, direct.rgb);
    EXPECT_EQ(beside.at(20, 210), red);
}

TEST_F(PictureDump, ATextPageIsDrawnWithTheConsoleFont) {
    Picture p = run_to_png("screen cls 0 0 gotoXY 219 emit\r");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 400);
    // CP437 DBh, the full block, in light grey on black.
    const Rgb grey{0xAA, 0xAA, 0xAA};
    EXPECT_EQ(p.at(0, 0), grey);
    EXPECT_EQ(p.at(7, 15), grey);
    EXPECT_EQ(p.at(8, 0), black);
}

TEST_F(PictureDump, TextInAGraphicsModeIsDrawnIntoThePicture) {
    // The BIOS paints a character cell: the glyph in the foreground colour,
    // the rest of the cell in colour 0, and the screen scrolls with the text.
    Picture p = run_to_png("graphics 640x480x16 1 clear screen 0 5 gotoXY 219 emit\r");
    const Rgb grey{0xAA, 0xAA, 0xAA};
    EXPECT_EQ(p.at(0, 5 * 16), grey) << "the full block at column 0 of row 5";
    EXPECT_EQ(p.at(7, 5 * 16 + 15), grey);
    EXPECT_EQ(p.at(639, 479), blue) << "the rest of the picture as drawn";
}

}  // namespace
