// The text screen from outside: the program draws on a page that is not
// shown, and the screen dump at its end holds the page that was displayed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::read_file;
using kalvo::testing::run_program;

// The screen dump of a session that types the lines given.
std::string dump_after(const std::string& input) {
    char path[] = "/tmp/kalvo-screen-XXXXXX";
    close(mkstemp(path));
    run_program(KALVO_BIN, {"-m200"}, {std::string("KALVO_SCREEN_DUMP=") + path}, input);
    std::string dump = read_file(path);
    unlink(path);
    return dump;
}

// The text is written with an escape, so that the echo of the line does not
// show it.
const std::string draw_on_page_one = "screen\r1 page# ! 0x1F AttrCls 0 0 s\" \\6Fn page one\" !xystring\r";
const std::string row_zero = "on page one" + std::string(80 - 11, ' ') + "\n";

TEST(ScreenSession, AHiddenPageIsDrawnWithoutBeingShown) {
    std::string dump = dump_after(draw_on_page_one);
    EXPECT_EQ(dump.find("on page one"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\ncursor "), std::string::npos) << dump;
    EXPECT_NE(dump.find(" page 0\n"), std::string::npos) << dump;
}

TEST(ScreenSession, PageShowsTheOutputPage) {
    std::string dump = dump_after(draw_on_page_one + "page>\r");
    EXPECT_EQ(dump.rfind(row_zero, 0), 0u) << dump;
    EXPECT_NE(dump.find(" page 1\n"), std::string::npos) << dump;
}

}  // namespace
