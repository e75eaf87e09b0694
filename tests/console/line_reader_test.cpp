// The console line reader on the US layout: typed keys go through the
// keyboard driver, the echo onto the text screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/key_table.h"
#include "console/keyboard_driver.h"
#include "console/line_reader.h"
#include "platform/bios/video_bios.h"
#include "platform/dos/dos_drive.h"
#include "platform/frontends/host_keyboard.h"
#include "tests/support/child_run.h"
#include "tests/support/keyboard_fixture.h"
#include "tests/support/system_boot.h"

namespace {

using namespace kalvo;
using Bytes = std::vector<uint8_t>;

// Scan codes of the US keyboard for what the tests type; '\b' is Backspace,
// '\r' Enter, '\x1b' Escape, '\t' Tab, '~' stands for F1.
uint8_t scan_of(char c) {
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const uint8_t starts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
        if (const char* p = std::strchr(rows[r], c)) return uint8_t(starts[r] + (p - rows[r]));
    switch (c) {
        case ' ': return 0x39;
        case '\b': return 0x0E;
        case '\r': return 0x1C;
        case '\x1b': return 0x01;
        case '\t': return 0x0F;
        case '~': return 0x3B;
        case '1': return 0x02;
    }
    ADD_FAILURE() << "no scan code for " << int(c);
    return 0;
}

// Upper-case letters are typed with the left Shift.
Bytes keys(const std::string& text) {
    Bytes out;
    for (char c : text) {
        bool shift = c >= 'A' && c <= 'Z';
        uint8_t s = scan_of(shift ? char(c - 'A' + 'a') : c);
        if (shift) out.push_back(0x2A);
        out.push_back(s);
        out.push_back(uint8_t(s | 0x80));
        if (shift) out.push_back(0xAA);
    }
    return out;
}

class LineReader : public kalvo::testing::UsKeyboard {
protected:
    void SetUp() override {
        UsKeyboard::SetUp();
        platform::video_init();
    }

    // The keys wait in the keyboard controller's host queue, so that they
    // come only as the reader asks: more than the FIFO holds can be typed.
    static void type(const std::string& text) {
        Bytes b = keys(text);
        std::thread([&] { platform::kbd_inject_scan_codes(b.data(), int(b.size())); }).join();
    }
    static std::string read(uint32_t max_chars) {
        std::vector<char> buffer(max_chars + 1, '#');
        uint32_t length = read_console_line(buffer.data(), max_chars);
        EXPECT_EQ(buffer[length], 0);
        return std::string(buffer.data(), length);
    }
    static std::string screen_row(int y, int from, int count) {
        volatile uint16_t* cells = platform::video_page_cells(0);
        std::string s;
        for (int x = from; x < from + count; ++x) s += char(cells[y * 80 + x] & 0xFF);
        return s;
    }
    static platform::CursorPos cursor() { return platform::video_cursor(0); }
};

struct Typing {
    const char* what;
    std::string typed;
    uint32_t max_chars;
    std::string line;
    std::string screen;  // row 0 from column 0
};

const Typing typings[] = {
    {"letters and blanks", "ab c\r", 255, "ab c", "ab c "},
    {"Shift gives capitals", "aBc\r", 255, "aBc", "aBc "},
    {"Backspace deletes the last character", "abc\b\bd\r", 255, "ad", "ad  "},
    {"Backspace at the start does nothing", "\b\bab\r", 255, "ab", "ab "},
    {"Backspace back to the start and on", "ab\b\b\bc\r", 255, "c", "c  "},
    {"an empty line", "\r", 255, "", " "},
    {"keys without a character are ignored", "a\x1b\t~b\r", 255, "ab", "ab "},
    {"the maximum refuses further characters", "abcdef\r", 3, "abc", "abc "},
    {"Backspace makes room again at the maximum", "abcd\bef\r", 3, "abe", "abe "},
    {"a maximum of 0", "ab\b\r", 0, "", " "},
};

TEST_F(LineReader, ReadsAndEchoesTheTypedLine) {
    for (const Typing& t : typings) {
        TearDown();
        SetUp();
        type(t.typed);
        EXPECT_EQ(read(t.max_chars), t.line) << t.what;
        EXPECT_EQ(screen_row(0, 0, int(t.screen.size())), t.screen) << t.what;
        // Enter is not echoed: the cursor stays behind the line.
        EXPECT_EQ(cursor().x, t.line.size()) << t.what;
        EXPECT_EQ(cursor().y, 0) << t.what;
    }
}

TEST_F(LineReader, ALineLongerThanTheFifoArrivesWhole) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += char('a' + i % 26);
    type(text + "\r");
    EXPECT_EQ(read(255), text);
    EXPECT_EQ(screen_row(1, 0, 20), text.substr(80, 20));
}

TEST_F(LineReader, TheLineEndsAtEnterAndLeavesTheRestWaiting) {
    type("ab\rcd\r");
    EXPECT_EQ(read(255), "ab");
    EXPECT_EQ(read(255), "cd");
}

TEST_F(LineReader, BackspaceFollowsTheEchoBackOverARowEnd) {
    platform::video_set_cursor(0, 78, 5);
    type("abc\b\bx\r");
    EXPECT_EQ(read(255), "ax");
    EXPECT_EQ(screen_row(5, 78, 2), "ax");
    EXPECT_EQ(screen_row(6, 0, 1), " ");
    EXPECT_EQ(cursor().x, 0);
    EXPECT_EQ(cursor().y, 6);
}

// The wait for a key holds Ctrl-Break off as BIOS work does: a break that
// comes while the line is typed is raised as soon as the wait ends.
TEST(LineReaderBreak, ABreakWhileWaitingRaisesCtrlBreak) {
    auto run = kalvo::testing::run_in_child([] {
        kalvo::testing::boot();
        keyboard_install();
        // Two strokes: the reader echoes the first before the break comes.
        Bytes typed = keys("ab"), ctrl_break = {0xE0, 0x46, 0xE0, 0xC6};
        std::thread([&] {
            platform::kbd_inject_scan_codes(typed.data(), int(typed.size()));
            platform::kbd_inject_scan_codes(ctrl_break.data(), int(ctrl_break.size()));
        }).join();
        char line[16];
        read_console_line(line, 15);
    });
    EXPECT_NE(run.status, 0) << "the line ended: no break";
    EXPECT_EQ(run.output.rfind("ab", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("Ctrl-Break."), std::string::npos) << run.output;
}

}  // namespace
