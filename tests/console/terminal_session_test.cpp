// KALVO in a real terminal, driven through tmux: the full-screen front end
// shows the banner and what is typed, takes the keys as a PC keyboard sends
// them, follows the terminal's size, and the program's end leaves the
// terminal as it was.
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
    // Text as typed (a ';' must be written "\\;": tmux ends a command at it).
    void type_text(const std::string& text) { tmux("send-keys -t main -l '" + text + "'"); }
    void type(const std::string& line) {
        type_text(line);
        tmux("send-keys -t main Enter");
    }
    // Keys by tmux's names (C-Left, Home, IC, ...), one by one.
    void keys(const std::string& names) { tmux("send-keys -t main " + names); }
    std::string display(const std::string& format) {
        std::system(("tmux -L " + socket + " display -p -t main '" + format + "' > " + dir + "/display").c_str());
        std::string s = read_file(dir + "/display");
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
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
    bool wait_for_screen_without(const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (pane().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // The pane's lines with their attributes as escape sequences.
    std::string pane_with_attributes() {
        std::system(("tmux -L " + socket + " capture-pane -e -p -t main > " + dir + "/pane").c_str());
        return read_file(dir + "/pane");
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

TEST_F(TerminalSession, ASessionTypedEditedAndResizedEndsWithTheTerminalRestored) {
    type("cd " + dir + " && stty -g > before");
    type(std::string(KALVO_BIN) +
         " -m200; echo status=$? > status; stty -g > after; echo done > finished; echo after-kal\"\"vo");
    ASSERT_TRUE(wait_for_screen("Memory free: "));
    EXPECT_EQ(display("#{alternate_on} #{keypad_flag}"), "1 1") << "the alternate screen, the keypad's own keys";

    // A definition and a line that uses it.
    type(": sq dup * \\;");
    type("7 sq .");
    ASSERT_TRUE(wait_for_screen("(0) 7 sq . 49")) << pane();
    // An error: the session's exit status stays 0 all the same.
    type("nosuchword");
    ASSERT_TRUE(wait_for_screen("nosuchword : Word not found and not a number")) << pane();

    // A coloured string: yellow on blue reaches the terminal as such.
    // Written with the cursor left in place, so the session goes on below.
    type("screen ?UpdateCursor false! 5 20 Blue Yellow BackForeGround s\" hello\" !xyastring "
         "?UpdateCursor true! kalvo");
    ASSERT_TRUE(wait_for_screen("     hello")) << pane();
    {
        std::string shown = pane_with_attributes();
        // The written text follows the escape sequences that colour it.
        size_t at = shown.find("mhello");
        ASSERT_NE(at, std::string::npos) << shown;
        size_t line_start = shown.rfind('\n', at) + 1;
        std::string codes = shown.substr(line_start, at - line_start);
        EXPECT_NE(codes.find("93"), std::string::npos) << "yellow foreground: " << codes;
        EXPECT_NE(codes.find("44"), std::string::npos) << "blue background: " << codes;
    }

    // Lines edited with the cursor and editing keys: Home then y over x
    // leaves y (overwrite mode).
    type_text("x");
    keys("Home");
    type("y");
    ASSERT_TRUE(wait_for_screen("\ny : Word not found")) << pane();
    {
        type_text("3 sx .");
        keys("C-Left C-Left Right");
        type("q");
        EXPECT_TRUE(wait_for_screen("(0) 3 sq . 9")) << pane();
        type_text("sq .");
        keys("Home IC IC");
        type("4");
        EXPECT_TRUE(wait_for_screen("(0) 4 sq . 16")) << pane();
        type_text("5 sqq .");
        keys("Left Left Left DC End");
        type("");
        EXPECT_TRUE(wait_for_screen("(0) 5 sq . 25")) << pane();
    }

    // A smaller terminal shows the part with the cursor and says so in its
    // last row; a larger one the whole screen again, at once.
    tmux("resize-window -t main -x 60 -y 12");
    EXPECT_TRUE(wait_for_screen("columns 1-60 of the 80x25 screen shown")) << pane();
    EXPECT_EQ(pane().find("Memory free: "), std::string::npos) << "the top rows are out of sight";
    type("6 sq .");
    EXPECT_TRUE(wait_for_screen("(0) 6 sq . 36")) << pane();
    tmux("resize-window -t main -x 100 -y 30");
    EXPECT_TRUE(wait_for_screen_without("screen shown")) << pane();
    EXPECT_TRUE(wait_for_screen("Memory free: ")) << pane();

    type("bye");
    ASSERT_TRUE(wait_for_file(dir + "/finished"));
    ASSERT_TRUE(wait_for_screen("after-kalvo"));
    EXPECT_EQ(read_file(dir + "/status"), "status=0\n");
    EXPECT_EQ(read_file(dir + "/before"), read_file(dir + "/after"));
    EXPECT_EQ(display("#{cursor_flag} #{alternate_on} #{keypad_flag}"), "1 0 0")
        << "cursor shown, main screen, keypad normal";
    // The shell's text after the end carries no colour or attribute.
    std::string shown = pane_with_attributes();
    size_t at = shown.find("after-kalvo\n");
    ASSERT_NE(at, std::string::npos) << shown;
    size_t line_start = shown.rfind('\n', at) + 1;
    EXPECT_EQ(shown.substr(line_start, at - line_start), "") << "attributes left set before the shell's text";
}

// What a key typed at the terminal gives `key`: tmux sends each as an
// xterm-class terminal does, in application keypad mode.
TEST_F(TerminalSession, KeysReachTheProgramAsAPcKeyboardSendsThem) {
    struct Key {
        const char* name;
        int code;
    } cases[] = {
        {"Left", 0x01CB},   {"Right", 0x01CD},  {"Home", 0x01C7},   {"End", 0x01CF},
        {"IC", 0x01D2},     {"DC", 0x01D3},     {"C-Left", 0x04CB}, {"C-Right", 0x04CD},
        {"F1", 0x013B},     {"S-F1", 0x0254},   {"C-F5", 0x0462},   {"M-F10", 0x0871},
        {"F12", 0x0146},    {"M-1", 0x0802},    {"M-a", 0x081E},    {"KP0", 0x0152},
        {"KPEnter", 0x0D},  {"KP+", 0x014E},    {"BSpace", 0x08},   {"Escape", 0x1B},
        // the editor's keys: the keypad's own, Shift+arrows, Alt and Ctrl
        // with the editing block, Enter with Ctrl and Shift (reported in
        // full once the program asks for it), Ctrl-C while a key is awaited
        {"KP-", 0x014A},    {"KP*", 0x0137},    {"KP/", 0x01B5},    {"S-Down", 0x02D0},
        {"M-DC", 0x08D3},   {"C-DC", 0x04D3},   {"M-IC", 0x08D2},   {"M-Up", 0x08C8},
        {"C-Home", 0x04C7}, {"C-PPage", 0x04C9}, {"S-F10", 0x025D}, {"M-F11", 0x0845},
        {"C-Enter", 0x041C}, {"S-Enter", 0x021C}, {"C-c", 0x03},
    };
    // tmux passes the extended key reports on only with this option.
    tmux("set -g extended-keys on");
    type(std::string(KALVO_BIN) + " -m200");
    ASSERT_TRUE(wait_for_screen("Memory free: "));
    for (const Key& k : cases) {
        type("key .");
        keys(k.name);
        EXPECT_TRUE(wait_for_screen("(0) key . " + std::to_string(k.code) + "\n")) << k.name << "\n" << pane();
    }
    type("bye");
}

// The 132-column text mode: a terminal as wide shows all of it; a narrower
// one the part with the cursor, and says so in its last row.
TEST_F(TerminalSession, The132ColumnModeIsShownWholeWhenTheTerminalIsWideEnough) {
    tmux("resize-window -t main -x 140 -y 30");
    type(std::string(KALVO_BIN) + " -m200");
    ASSERT_TRUE(wait_for_screen("Memory free: "));
    type("screen 0x23 SetVideoMode 0 0 65 !xychar 131 0 90 !xychar 0 2 gotoXY #cols .");
    ASSERT_TRUE(wait_for_screen("\n132")) << pane();
    const std::string first_row = "A" + std::string(130, ' ') + "Z\n";
    EXPECT_EQ(pane().substr(0, first_row.size()), first_row) << pane();
    EXPECT_EQ(pane().find("screen shown"), std::string::npos) << pane();

    tmux("resize-window -t main -x 100 -y 30");
    ASSERT_TRUE(wait_for_screen("rows 1-25, columns 1-100 of the 132x25 screen shown")) << pane();
    EXPECT_EQ(pane().substr(0, 2), "A\n") << "column 132 is out of sight\n" << pane();
    // The part follows the cursor to the right edge.
    type("131 5 gotoXY key drop");
    ASSERT_TRUE(wait_for_screen("columns 33-132 of the 132x25 screen shown")) << pane();
    EXPECT_EQ(pane().substr(0, 100), std::string(99, ' ') + "Z") << pane();
    keys("x");

    tmux("resize-window -t main -x 140 -y 30");
    ASSERT_TRUE(wait_for_screen_without("screen shown")) << pane();
    EXPECT_EQ(pane().substr(0, first_row.size()), first_row) << pane();
    type("3 SetVideoMode bye");
}

}  // namespace
