// KALVO in a real terminal, driven through tmux: the full-screen front end
// shows the banner, and the program's end leaves the terminal as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

namespace {

using kalvo::testing::read_file;

class TerminalSession : public ::testing::Test {
protected:
    std::string socket = "kalvo-test-" + std::to_string(getpid());
    std::string dir;

    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        char templ[] = "/tmp/kalvo-tmux-XXXXXX";
        dir = mkdtemp(templ);
        tmux("new-session -d -s main -x 100 -y 30 'sh --norc 2>/dev/null || sh'");
    }
    void TearDown() override {
        if (!dir.empty()) tmux("kill-server");
    }
    int tmux(const std::string& args) {
        return std::system(("tmux -L " + socket + " " + args + " >/dev/null 2>&1").c_str());
    }
    void type(const std::string& line) {
        tmux("send-keys -t main -l '" + line + "'");
        tmux("send-keys -t main Enter");
    }
    std::string pane() {
        std::system(("tmux -L " + socket + " capture-pane -p -t main > " + dir + "/pane").c_str());
        return read_file(dir + "/pane");
    }
    bool wait_for_screen(const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    bool wait_for_file(const std::string& path) {
        for (int i = 0; i < 400; ++i) {
            if (access(path.c_str(), F_OK) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
};

TEST_F(TerminalSession, ShowsTheBannerAndGivesTheTerminalBack) {
    type("cd " + dir + " && stty -g > before");
    type(std::string("KALVO_SCREEN_DUMP=dump ") + KALVO_BIN + " -m200; stty -g > after; echo done > finished");
    // The system waits at its prompt until (bye) ends it; keys typed before
    // it takes the terminal could be flushed, so wait for the banner first.
    ASSERT_TRUE(wait_for_screen("Memory free: "));
    type("(bye)");
    ASSERT_TRUE(wait_for_file(dir + "/finished"));
    std::string dump = read_file(dir + "/dump");
    EXPECT_NE(dump.find("KALVO v0.49.a Apr-18-1996"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Memory free: "), std::string::npos) << dump;
    EXPECT_NE(dump.find("(0) (bye)"), std::string::npos) << dump;
    EXPECT_EQ(read_file(dir + "/before"), read_file(dir + "/after"));
    // The screen's text stays readable after the end, as on DOS.
    EXPECT_NE(pane().find("Memory free: "), std::string::npos);
}

}  // namespace
