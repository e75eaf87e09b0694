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
    std::string pane(const std::string& options = "") {
        std::system(("tmux -L " + socket + " capture-pane -p " + options + " -t main > " + dir + "/pane").c_str());
        return read_file(dir + "/pane");
    }
    // The colours in force where text first shows, in the pane with
    // attributes: "fg bg" as the last SGR foreground and background codes
    // (39 and 49 for the defaults).
    std::string colours_at(const std::string& text) {
        std::string shown = pane("-e");
        size_t at = shown.find(text);
        if (at == std::string::npos) return "(" + text + " not shown)";
        int fg = 39, bg = 49;
        for (size_t i = 0; i < at; ++i) {
            if (shown[i] != '\x1b' || i + 1 >= at || shown[i + 1] != '[') continue;
            size_t end = shown.find_first_of("ABCDEFGHJKSTfmhlnsu", i + 2);
            if (end == std::string::npos || shown[end] != 'm') continue;
            std::string params = shown.substr(i + 2, end - i - 2);
            for (size_t p = 0; p <= params.size();) {
                size_t q = params.find(';', p);
                if (q == std::string::npos) q = params.size();
                int n = q > p ? std::atoi(params.substr(p, q - p).c_str()) : 0;
                if (n == 0) fg = 39, bg = 49;
                else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) fg = n;
                else if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) bg = n;
                p = q + 1;
            }
        }
        return std::to_string(fg) + " " + std::to_string(bg);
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

// A terminal reports Shift only with its key: the front end keeps it down
// while the editor handles Shift+Down, so the selection grows. Ctrl-C is
// the editor's Ctrl+C key while it waits for keys, and still the break key
// for a word that runs.
TEST_F(EdTerminal, ShiftDownSelectsAndCtrlCIsAKeyWhileWaitingAndTheBreakWhileRunning) {
    keys("'cd " + dir + " && KALVO_DRIVE=" + drive + " " + KALVO_BIN + " -m200; echo done > finished' Enter");
    ASSERT_TRUE(wait_for("Memory free: ")) << pane();
    keys("e d Enter");
    ASSERT_TRUE(wait_for(" B1   Line# 1 ")) << pane();
    for (const char* line : {"first", "second", "third"}) {
        type_text(line);
        keys("Enter");
    }
    type_text("fourth");
    ASSERT_TRUE(wait_for("Line# 4      Col# 7")) << pane();
    keys("C-Home");
    ASSERT_TRUE(wait_for("Line# 1      Col# 1 ")) << pane();
    keys("S-Down");
    keys("S-Down");
    ASSERT_TRUE(wait_for("Line# 3 ")) << pane();
    // C_SelectedText (0x71: blue on light grey) on the two rows passed over,
    // C_NormalText (0x1F: white on blue) on the others.
    for (const char* selected : {"first", "second"}) EXPECT_EQ(colours_at(selected), "34 47") << selected;
    for (const char* plain : {"third", "fourth"}) EXPECT_EQ(colours_at(plain), "97 44") << plain;

    // Ctrl+C, "Macro learn": the command's prompt, not a break.
    keys("C-c");
    ASSERT_TRUE(wait_for("Learn macro, type a letter")) << pane();
    keys("Escape");
    ASSERT_TRUE(wait_for("B1   Line# 3 ")) << pane();
    keys("C-v");
    ASSERT_TRUE(wait_for("Save in which file ?")) << pane();
    keys("s e l Enter");
    ASSERT_TRUE(wait_for("File SEL.FTH")) << pane();
    keys("C-q");
    type_text("1 2 + .");
    keys("Enter");
    ASSERT_TRUE(wait_for("1 2 + . 3")) << pane();
    EXPECT_EQ(pane().find("Ctrl-Break."), std::string::npos) << "no break pending from the editor\n" << pane();

    // A word that runs for ever is stopped by Ctrl-C, and the session goes on.
    type_text(": forever begin again \\;");
    type_text(" forever");
    keys("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("C-c");
    ASSERT_TRUE(wait_for("Ctrl-Break.")) << pane();
    type_text("6 7 * .");
    keys("Enter");
    ASSERT_TRUE(wait_for("6 7 * . 42")) << pane();
    keys("'(bye)' Enter");
    for (int i = 0; i < 400 && access((dir + "/finished").c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

}  // namespace
