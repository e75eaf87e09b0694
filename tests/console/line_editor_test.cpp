// The console line editor on the booted system and the US layout: typed keys
// go through the keyboard controller and the driver, the line is checked in
// the buffer and on the text screen.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard_driver.h"
#include "console/line_editor.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"
#include "platform/bios/video_bios.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/process/host_exit.h"
#include "tests/support/child_run.h"
#include "tests/support/scan_codes.h"
#include "tests/support/system_boot.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// The keys written as {Name} in a typing: the grey block's editing keys,
// their keypad forms with a "Kp" in front, and keys the editor ignores.
const std::map<std::string, Bytes>& named_keys() {
    static const std::map<std::string, Bytes> keys = [] {
        std::map<std::string, Bytes> k;
        const std::pair<const char*, uint8_t> editing[] = {
            {"Home", 0x47}, {"End", 0x4F}, {"Left", 0x4B}, {"Right", 0x4D},
            {"Ins", 0x52},  {"Del", 0x53}, {"Up", 0x48},
        };
        for (auto [name, make] : editing) {
            k[name] = press_release(make, true);
            k[std::string("Kp") + name] = press_release(make, false);
        }
        for (const char* side : {"Left", "Right"}) {
            uint8_t make = side[0] == 'L' ? 0x4B : 0x4D;
            k[std::string("Ctrl") + side] = with_modifier(lctrl, press_release(make, true));
            k[std::string("KpCtrl") + side] = with_modifier(lctrl, press_release(make, false));
        }
        for (int digit = 1; digit <= 8; ++digit)
            k["Alt" + std::to_string(digit)] = with_modifier(lalt, press_release(uint8_t(digit + 1), false));
        k["AltA"] = with_modifier(lalt, press_release(0x1E, false));
        k["Esc"] = press_release(0x01, false);
        k["Tab"] = press_release(0x0F, false);
        k["F1"] = press_release(0x3B, false);
        return k;
    }();
    return keys;
}

// Characters and {Name} keys; upper-case letters are typed with the left
// Shift.
Bytes keys(const std::string& typing) {
    Bytes out;
    for (size_t i = 0; i < typing.size(); ++i) {
        char c = typing[i];
        Bytes stroke;
        if (c == '{') {
            size_t end = typing.find('}', i);
            auto found = named_keys().find(typing.substr(i + 1, end - i - 1));
            if (found == named_keys().end()) ADD_FAILURE() << "no key " << typing.substr(i);
            else stroke = found->second;
            i = end;
        } else if (c >= 'A' && c <= 'Z') {
            stroke = with_modifier(lshift, press_release(scan_of(char(c - 'A' + 'a')), false));
        } else {
            stroke = press_release(scan_of(c), false);
        }
        out.insert(out.end(), stroke.begin(), stroke.end());
    }
    return out;
}

// The keys wait in the keyboard controller's host queue, so that they come
// only as the editor asks: more than the FIFO holds can be typed.
void type(const std::string& typing) {
    Bytes b = keys(typing);
    std::thread([&] { platform::kbd_inject_scan_codes(b.data(), int(b.size())); }).join();
}

std::string screen_row(uint8_t page, int y, int from, int count) {
    volatile uint16_t* cells = platform::video_page_cells(page);
    std::string s;
    for (int x = from; x < from + count; ++x) s += char(cells[y * 80 + x] & 0xFF);
    return s;
}

class LineEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // A system booted by an earlier test left its driver installed.
        keyboard_remove();
        kalvo::testing::boot();
    }
    void TearDown() override {
        key_fifo_clear();
        keyboard_remove();
    }

    // The edited line; the buffer around it is checked: two zero bytes after
    // the line, nothing written past them.
    static std::string read(uint8_t max_length) {
        std::vector<char> buffer(max_length + 3u, '#');
        _readline(buffer.data(), max_length);
        size_t length = strnlen(buffer.data(), buffer.size());
        EXPECT_LE(length, max_length);
        if (length > max_length) return "";
        EXPECT_EQ(buffer[length + 1], 0) << "the second zero byte";
        EXPECT_EQ(buffer[max_length + 2u], '#') << "written past the buffer";
        return std::string(buffer.data(), length);
    }
    static platform::CursorPos cursor(uint8_t page = 0) { return platform::video_cursor(page); }
    // page# and the displayed page.
    static void expect_page(int32_t page) {
        EXPECT_EQ(variable_cell(var_page_no), page);
        EXPECT_EQ(platform::video_active_page(), page);
    }
};

struct Typing {
    const char* what;
    std::string typed;  // without the Enter that ends it
    uint8_t max_length;
    std::string line;
    std::string screen;  // row 0 from column 0
};

const Typing typings[] = {
    // typing
    {"letters and blanks", "ab c", 255, "ab c", "ab c "},
    {"Shift gives capitals", "aBc", 255, "aBc", "aBc "},
    {"an empty line", "", 255, "", " "},
    {"keys without a character, Escape and Tab do nothing", "a{Esc}{Tab}{F1}{Up}b", 255, "ab", "ab "},
    // overwrite and Insert
    {"overwrite: abc, Home, x", "abc{Home}x", 255, "xbc", "xbc "},
    {"Insert opens a blank under the cursor", "abc{Home}{Ins}x", 255, "xabc", "xabc "},
    {"Insert inside the line", "abc{Home}{Right}{Ins}", 255, "a bc", "a bc "},
    {"Insert at the end", "abc{Ins}", 255, "abc ", "abc  "},
    // moving
    {"End goes behind the line", "abc{Home}{End}d", 255, "abcd", "abcd "},
    {"Left and Right", "abcd{Left}{Left}x{Left}{Right}{Right}y", 255, "abxdy", "abxdy "},
    {"Right stops at the end", "abc{Right}{Right}d", 255, "abcd", "abcd "},
    {"Left stops at the start", "{Left}ab{Left}{Left}{Left}x", 255, "xb", "xb "},
    // deleting
    {"Delete at the end changes nothing", "abc{Del}", 255, "abc", "abc "},
    {"Delete on an empty line", "{Del}", 255, "", " "},
    {"Delete inside the line", "abcd{Left}{Left}{Del}", 255, "abd", "abd  "},
    {"Delete of the first character", "abcd{Home}{Del}", 255, "bcd", "bcd  "},
    {"Backspace deletes the last character", "abc\b\bd", 255, "ad", "ad  "},
    {"Backspace at the start changes nothing", "\b\bab", 255, "ab", "ab "},
    {"Backspace at the start of a line changes nothing", "abc{Home}\b", 255, "abc", "abc "},
    {"Backspace inside the line", "abcd{Left}{Left}\b", 255, "acd", "acd  "},
    {"Backspace back to the start and on", "ab\b\b\bc", 255, "c", "c  "},
    // word jumps
    {"Ctrl+Left from index 1 goes to the start", "abc{Home}{Right}{CtrlLeft}x", 255, "xbc", "xbc "},
    {"Ctrl+Left from the end to the last word", "ab cd{CtrlLeft}x", 255, "ab xd", "ab xd "},
    {"Ctrl+Left over blanks to the word before", "ab  cd  {CtrlLeft}x", 255, "ab  xd  ", "ab  xd   "},
    {"Ctrl+Left from a word's start", "ab cd{Left}{Left}{CtrlLeft}x", 255, "xb cd", "xb cd "},
    {"Ctrl+Left stops at the line's start, on a blank too", " abc{CtrlLeft}x", 255, "xabc", "xabc "},
    {"Ctrl+Left at the start changes nothing", "{CtrlLeft}ab", 255, "ab", "ab "},
    {"Ctrl+Right to the next word", "ab cd{Home}{CtrlRight}x", 255, "ab xd", "ab xd "},
    {"Ctrl+Right from a word over its blanks", "ab   cd{Home}{Right}{CtrlRight}x", 255, "ab   xd", "ab   xd "},
    {"Ctrl+Right from a blank skips the blanks only", "ab   cd{Home}{Right}{Right}{CtrlRight}x", 255,
     "ab   xd", "ab   xd "},
    {"Ctrl+Right inside the last word goes to the end", "ab cd{Left}{Left}{CtrlRight}x", 255, "ab cdx", "ab cdx "},
    {"Ctrl+Right at the end changes nothing", "ab{CtrlRight}c", 255, "abc", "abc "},
    // the maximum
    {"the maximum refuses further characters", "abcdef", 3, "abc", "abc "},
    {"at the maximum even over the line's own characters", "abc{Home}x", 3, "abc", "abc "},
    {"at the maximum Insert is refused", "abc{Home}{Ins}", 3, "abc", "abc "},
    {"Insert up to the maximum, then nothing", "ab{Home}{Ins}{Ins}x", 3, " ab", " ab "},
    {"Backspace makes room again at the maximum", "abcd\bef", 3, "abe", "abe "},
    {"a maximum of 0", "ab{Ins}\b", 0, "", " "},
};

// The keypad's editing keys act as the grey ones.
std::string on_the_keypad(std::string typed) {
    for (const char* name : {"Home", "End", "Left", "Right", "Ins", "Del", "CtrlLeft", "CtrlRight"}) {
        std::string grey = std::string("{") + name + "}", keypad = std::string("{Kp") + name + "}";
        for (size_t at; (at = typed.find(grey)) != std::string::npos;) typed.replace(at, grey.size(), keypad);
    }
    return typed;
}

TEST_F(LineEditor, EditsTheLineAndTheScreenRowAlike) {
    for (bool keypad : {false, true}) {
        for (const Typing& t : typings) {
            std::string what = std::string(t.what) + (keypad ? " (keypad)" : "");
            TearDown();
            SetUp();
            type((keypad ? on_the_keypad(t.typed) : t.typed) + "\r");
            EXPECT_EQ(read(t.max_length), t.line) << what;
            EXPECT_EQ(screen_row(0, 0, 0, int(t.screen.size())), t.screen) << what;
            // Enter is not echoed: the cursor stands just after the line.
            EXPECT_EQ(cursor().x, t.line.size()) << what;
            EXPECT_EQ(cursor().y, 0) << what;
        }
    }
}

struct Cells {
    int x, y;
    std::string text;
};

// Lines that start elsewhere than at (0, 0): the cells that show the line,
// on one row or two, and where the cursor ends.
struct Placed {
    const char* what;
    int x, y;  // the cursor when the line starts
    std::string typed;
    std::string line;
    std::vector<Cells> screen;
    int end_x, end_y;
};

const Placed placed_lines[] = {
    {"the line stands where the cursor was", 10, 3, "abcd{Home}x{End}{Left}{Del}", "xbc",
     {{8, 3, "  xbc   "}}, 13, 3},
    // The echo wraps at the right edge; the cursor keys follow it onto the
    // next row and back.
    {"the cursor follows the line over a row end", 78, 5, "abc\b\bx{Home}{Right}{Ins}y{End}z", "ayxz",
     {{78, 5, "ay"}, {0, 6, "xz "}}, 2, 6},
    // On the bottom row the echo that wraps scrolls the page: the line's
    // start moves up a row with it.
    {"the line moves up when the echo scrolls the page", 76, 24, "abcdefg{Home}x{End}\b", "xbcdef",
     {{76, 23, "xbcd"}, {0, 24, "ef  "}}, 2, 24},
};

TEST_F(LineEditor, ALineShowsFromWhereTheCursorWas) {
    for (const Placed& t : placed_lines) {
        TearDown();
        SetUp();
        platform::video_set_cursor(0, uint8_t(t.x), uint8_t(t.y));
        type(t.typed + "\r");
        EXPECT_EQ(read(255), t.line) << t.what;
        for (const Cells& c : t.screen)
            EXPECT_EQ(screen_row(0, c.y, c.x, int(c.text.size())), c.text) << t.what << " at row " << c.y;
        EXPECT_EQ(cursor().x, t.end_x) << t.what;
        EXPECT_EQ(cursor().y, t.end_y) << t.what;
    }
}

TEST_F(LineEditor, ALineLongerThanTheFifoArrivesWhole) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += char('a' + i % 26);
    type(text + "\r");
    EXPECT_EQ(read(255), text);
    EXPECT_EQ(screen_row(0, 1, 0, 20), text.substr(80, 20));
}

TEST_F(LineEditor, TheLineEndsAtEnterAndLeavesTheRestWaiting) {
    type("ab\rcd\r");
    EXPECT_EQ(read(255), "ab");
    EXPECT_EQ(read(255), "cd");
}

TEST_F(LineEditor, AltDigitAtTheStartShowsAnotherPageAndStartsTheLineAgain) {
    platform::video_set_cursor(1, 5, 7);
    type("ab{Home}{Alt2}cd\r");
    EXPECT_EQ(read(255), "cd");
    expect_page(1);
    EXPECT_EQ(screen_row(1, 7, 5, 3), "cd ");
    EXPECT_EQ(cursor(1).x, 7);
    EXPECT_EQ(cursor(1).y, 7);
    // What was typed before the switch stays on page 0.
    EXPECT_EQ(screen_row(0, 0, 0, 3), "ab ");
    // The page stays after the line; Alt+1 comes back to page 0.
    type("{Alt1}e\r");
    EXPECT_EQ(read(255), "e");
    expect_page(0);
    EXPECT_EQ(screen_row(0, 0, 0, 3), "eb ");
}

TEST_F(LineEditor, AltDigitElsewhereInTheLineOrPastThePagesIsIgnored) {
    variable_cell(var_pages) = 2;
    type("ab{Alt2}c{Home}{Alt3}{Alt8}d\r");
    EXPECT_EQ(read(255), "dbc");
    expect_page(0);
    EXPECT_EQ(screen_row(0, 0, 0, 4), "dbc ");
}

// Alt+A ends the program at once, with the keyboard driver removed: the
// editor never returns.
TEST(LineEditorExit, AltAEndsTheProgramAtOnce) {
    auto run = kalvo::testing::run_in_child([] {
        keyboard_remove();
        kalvo::testing::boot();
        // Runs on the way out, before the output is collected.
        platform::register_restore([] { kalvo::testing::child_output::put(sys.KeyboardInstalled ? 'K' : 'k'); });
        type("ab{AltA}cd\r");
        char line[16];
        _readline(line, 14);
        platform::video_teletype('R');
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "abk") << "echo, then the driver removed, and no return";
}

// The wait for a key holds Ctrl-Break off as BIOS work does: a break that
// comes while the line is typed is raised as soon as the wait ends.
TEST(LineEditorBreak, ABreakWhileWaitingRaisesCtrlBreak) {
    auto run = kalvo::testing::run_in_child([] {
        kalvo::testing::boot();
        keyboard_install();
        // Two strokes: the editor echoes the first before the break comes.
        Bytes typed = keys("ab"), ctrl_break = {0xE0, 0x46, 0xE0, 0xC6};
        std::thread([&] {
            platform::kbd_inject_scan_codes(typed.data(), int(typed.size()));
            platform::kbd_inject_scan_codes(ctrl_break.data(), int(ctrl_break.size()));
        }).join();
        char line[16];
        _readline(line, 14);
    });
    EXPECT_NE(run.status, 0) << "the line ended: no break";
    EXPECT_EQ(run.output.rfind("ab", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("Ctrl-Break."), std::string::npos) << run.output;
}

}  // namespace
