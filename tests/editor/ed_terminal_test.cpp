// ed at a real terminal, driven through tmux: a file typed in the editor,
// saved, loaded with Ctrl+X and its word run; at the next ed the text is
// where it was; the interpreter's screen comes back each time and the
// program's end leaves the terminal as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

namespace {

using namespace kalvo::testing;

class EdTerminal : public ::testing::Test {
protected:
    std::string socket = "kalvo-ed-" + std::to_string(getpid());
    std::string dir, drive;

    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        char templ[] = "/tmp/kalvo-ed-tmux-XXXXXX";
        dir = mkdtemp(templ);
        drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
        std::filesystem::create_directories(drive + "/KALVO/TEMP");
        tmux("new-session -d -s main -x 100 -y 30 'sh --norc 2>/dev/null || sh'");
    }
    void TearDown() override {
        if (dir.empty()) return;
        tmux("kill-server");
        std::filesystem::remove_all(dir);
        std::filesystem::remove_all(drive);
    }
    int tmux(const std::string& args) {
        return std::system(("tmux -L " + socket + " " + args + " >/dev/null 2>&1").c_str());
    }
    // Text as typed (a ';' must be written "\\;": tmux ends a command at it).
    void type_text(const std::string& text) { tmux("send-keys -t main -l '" + text + "'"); }
    void keys(const std::string& names) { tmux("send-keys -t main " + names); }
    std::string pane() {
        std::system(("tmux -L " + socket + " capture-pane -p -t main > " + dir + "/pane").c_str());
        return read_file(dir + "/pane");
    }
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
};

TEST_F(EdTerminal, TypeSaveLoadRunAndFindTheTextAgain) {
    keys("'cd " + dir + " && stty -g > before' Enter");
    keys("'KALVO_DRIVE=" + drive + " " + KALVO_BIN + " -m200; stty -g > after; echo done > finished' Enter");
    ASSERT_TRUE(wait_for("Memory free: ")) << pane();
    keys("e d Enter");
    ASSERT_TRUE(wait_for(" B1   Line# 1      Col# 1    Lines 1     Size 3      Mode INS  File")) << pane();
    type_text(": sq dup * \\;");
    ASSERT_TRUE(wait_for("*B1   Line# 1      Col# 13")) << pane();
    keys("C-v");
    ASSERT_TRUE(wait_for("Save in which file ?")) << pane();
    keys("s q Enter");
    ASSERT_TRUE(wait_for("File SQ.FTH")) << pane();
    keys("C-x");
    ASSERT_TRUE(wait_for("Compiling")) << pane();
    keys("'5 sq .' Enter");
    ASSERT_TRUE(wait_for("5 sq . 25")) << pane();
    EXPECT_EQ(read_file(drive + "/SQ.FTH"), ": sq dup * ;\r\n");

    keys("e d Enter");
    // The buffer keeps its cursor from one ed to the next.
    ASSERT_TRUE(wait_for(" B1   Line# 1      Col# 13   Lines 1     Size 15     Mode INS  File SQ.FTH")) << pane();
    EXPECT_NE(pane().find("\n: sq dup * ;"), std::string::npos) << pane();
    keys("Home");
    ASSERT_TRUE(wait_for(" B1   Line# 1      Col# 1    Lines")) << pane();
    keys("C-q");
    // Leaving sets the video mode found at entry, which clears the screen:
    // the interpreter's prompt stands at its top, and the session goes on.
    keys("'3 sq .' Enter");
    ASSERT_TRUE(wait_for("(0) 3 sq . 9")) << pane();
    EXPECT_EQ(pane().find("Line#"), std::string::npos) << pane();
    std::string shown = pane();
    EXPECT_EQ(shown.substr(0, shown.find("(0) 3 sq . 9")).find_first_not_of(" \n"), std::string::npos) << shown;
    keys("'(bye)' Enter");
    for (int i = 0; i < 400 && access((dir + "/finished").c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(read_file(dir + "/before"), read_file(dir + "/after"));
}

}  // namespace
