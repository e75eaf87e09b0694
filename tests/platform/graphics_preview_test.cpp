// The terminal's preview of a graphics mode: half-block cells in 24-bit
// colour, a thin line kept through the scaling, the mode named on the last
// row, and nothing written again for an unchanged picture.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/bios/video_bios.h"
#include "platform/devices/vga_memory.h"
#include "platform/frontends/graphics_preview.h"

namespace kalvo::platform {
namespace {

class GraphicsPreview : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kalvo-preview-XXXXXX";
        fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        unlink(name);
        out.fd = fd;
        video_init();
        video_set_mode(0x12);
    }
    void TearDown() override {
        video_set_mode(0x03);
        close(fd);
    }
    std::string written() {
        out.flush();
        std::string s;
        char buf[65536];
        lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
        ftruncate(fd, 0);
        lseek(fd, 0, SEEK_SET);
        return s;
    }
    int fd = -1;
    TerminalOutput out;
    static PreviewShadow shadow;
};
PreviewShadow GraphicsPreview::shadow;

TEST_F(GraphicsPreview, HalfBlocksInTrueColourWithTheModeNamed) {
    // One row of white pixels across the black screen (mode 12h defaults:
    // write mode 0, every plane).
    for (uint32_t b = 0; b < 80; ++b) vga_memory_write(240 * 80 + b, 0xFF);
    shadow.valid = false;
    ASSERT_TRUE(preview_graphics(shadow, out, 80, 25));
    std::string s = written();
    EXPECT_NE(s.find("graphics mode 12h 640x480"), std::string::npos);
    EXPECT_NE(s.find("\xe2\x96\x80"), std::string::npos) << "upper half blocks";
    EXPECT_NE(s.find("38;2;255;255;255"), std::string::npos) << "the one-pixel line survives";
    EXPECT_NE(s.find("48;2;0;0;0"), std::string::npos);
    ASSERT_TRUE(preview_graphics(shadow, out, 80, 25));
    EXPECT_EQ(written().find("\xe2\x96\x80"), std::string::npos) << "an unchanged picture writes no cells";
}

TEST_F(GraphicsPreview, TextModesAreNotPreviewed) {
    video_set_mode(0x03);
    EXPECT_FALSE(preview_graphics(shadow, out, 80, 25));
}

}  // namespace
}  // namespace kalvo::platform
