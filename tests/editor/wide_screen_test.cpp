// The editor on the 132-column text mode: entered with `VideoMode` naming
// it, the editor takes its width from the BIOS (the status line in full,
// the rows 132 wide, the insert limit of a wide screen) and gives the
// screen back in the mode it found.
#include <gtest/gtest.h>

#include <string>

#include "editor/buffer_records.h"
#include "editor/editor_screen.h"
#include "kernel/builtin_variables.h"
#include "platform/bios/video_bios.h"
#include "tests/support/editor_screen_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

constexpr int wide_mode = 0x23, wide = 132;

class WideScreen : public EditorScreenFixture {
protected:
    void TearDown() override {
        EditorScreenFixture::TearDown();
        variable_cell(var_VideoMode) = -1;
    }
};

TEST_F(WideScreen, VideoModeGivesTheEditor132Columns) {
    ASSERT_EQ(platform::video_geometry().cols, 80);
    variable_cell(var_VideoMode) = wide_mode;
    open({"abc", std::string(129, 'w')});
    platform::VideoGeometry g = platform::video_geometry();
    EXPECT_EQ(g.mode, wide_mode);
    EXPECT_EQ(g.cols, wide);
    EXPECT_EQ(g.rows, 25);
    EXPECT_EQ(g.pages, 4) << "132x25 pages of 6656 bytes in the 32 KB";
    // The status line's template in full: the name and date from column 103.
    EXPECT_EQ(screen_row(0, 0, wide),
              padded(" B1   Line# 1      Col# 1    Lines 2     Size 137    Mode INS  File T.FTH", 103) +
                  padded("QUILLET v0.49.a Apr-18-1996", 29));
    EXPECT_EQ(screen_row(1, 0, wide), padded("abc", wide));
    EXPECT_EQ(screen_attr(wide - 1, 1), 0x1F) << "the text rows are 132 wide";
    EXPECT_EQ(screen_attr(wide - 1, 24), 0x70) << "and so is the message row";
    // Insert mode: a line of 129 takes one more character (130), then no
    // more; on 80 columns it would have stopped at 79.
    press("{Down}{End}xy");
    EXPECT_EQ(screen_row(2, 0, wide), padded(std::string(129, 'w') + "x", wide));
    EXPECT_EQ(screen_row(0, 19, 8), "Col# 131");
    // Leaving sets the mode found at entry again.
    leave();
    EXPECT_EQ(platform::video_geometry().mode, 3);
    EXPECT_EQ(platform::video_geometry().cols, 80);
}

}  // namespace
