// The editor's dialogs on the status line, typed through the keyboard
// controller and the driver, checked on the text screen.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "console/keyboard_driver.h"
#include "editor/buffer_records.h"
#include "editor/status_line_prompts.h"
#include "kernel/system_vars.h"
#include "platform/bios/video_bios.h"
#include "platform/frontends/host_keyboard.h"
#include "tests/support/scan_codes.h"
#include "tests/support/system_boot.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

// Characters (capitals with Shift, ':' and '_' with Shift), and '\x1B' for
// Escape.
void type(const std::string& typing) {
    Bytes b;
    // Builds the whole run of scan codes first. Capitals and the two shifted signs are typed as
    // their unshifted key with the left Shift held; the remaining characters, Enter and Backspace
    // among them, go through scan_of as they are.
    for (char c : typing) {
        Bytes stroke;
        if (c == '\x1B') stroke = press_release(scan_escape, false);
        else if (c == ':') stroke = with_modifier(lshift, press_release(scan_of(';'), false));
        else if (c == '_') stroke = with_modifier(lshift, press_release(scan_of('-'), false));
        else if (c >= 'A' && c <= 'Z') stroke = with_modifier(lshift, press_release(scan_of(char(c - 'A' + 'a')), false));
        else stroke = press_release(scan_of(c), false);
        b.insert(b.end(), stroke.begin(), stroke.end());
    }
    // Tests call this before the dialog: the dialog runs on the test's own thread and would block
    // with nobody left to type.
    std::thread([&] { platform::kbd_inject_scan_codes(b.data(), int(b.size())); }).join();
}

std::string status_row(int count = 80) {
    // A cell has the character in its low byte and the attribute in its high byte.
    volatile uint16_t* cells = platform::video_page_cells(0);
    std::string s;
    for (int x = 0; x < count; ++x) s += char(cells[x] & 0xFF);
    return s;
}
uint8_t attribute_at(int x) { return uint8_t(platform::video_page_cells(0)[x] >> 8); }
// For texts of at most 80 characters: the count of blanks is unsigned and would wrap for a longer
// one.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class StatusLine : public ::testing::Test {
protected:
    void SetUp() override {
        // A system booted by an earlier test left its driver installed.
        keyboard_remove();
        boot({"-m2000"});
        // Set after boot, and taken back in TearDown so that the next test does not start with the
        // editor marked active.
        sys.EditorActive = flag_on;
    }
    void TearDown() override {
        sys.EditorActive = 0;
        // Keys that a failed test left untaken must not answer the next test's dialog.
        key_fifo_clear();
        keyboard_remove();
    }
};

TEST_F(StatusLine, AMessageWaitsForEscape) {
    type("a\r\x1B");
    status_show_message(10001);
    EXPECT_EQ(status_row(), padded("Line too long. Press ESC to continue "));
    EXPECT_EQ(attribute_at(0), 0x70);
    EXPECT_FALSE(key_available()) << "the keys before Escape were taken and ignored";
    // The length of the message with its closing blank: the cursor waits right behind it. The
    // message itself is still on the row after the return.
    EXPECT_EQ(platform::video_cursor(0).x, 37);
}

TEST_F(StatusLine, ACodeOutsideTheTableShowsItsNumber) {
    type("\x1B");
    status_show_message(80);
    // The number starts at column 8 in a field of five with a blank after it, so "Press" begins at
    // column 14. Column 13 is that blank and has the plain attribute again.
    EXPECT_EQ(status_row(), padded("Error # 80    Press ESC to continue "));
    EXPECT_EQ(attribute_at(0), 0x70);
    EXPECT_EQ(attribute_at(8), 0x74);
    EXPECT_EQ(attribute_at(13), 0x70);
    type("\x1B");
    status_show_message(123456);
    // Six digits overflow the field and push the rest one column right; no digit is cut.
    EXPECT_EQ(status_row(), padded("Error # 123456 Press ESC to continue "));
}

TEST_F(StatusLine, YesOrNo) {
    // In "axn" the first two keys are no answer and are skipped. Escape counts as no.
    const std::pair<const char*, bool> answers[] = {{"y", true}, {"Y", true}, {"axn", false}, {"N", false},
                                                    {"\x1B", false}};
    for (auto [typed, yes] : answers) {
        type(typed);
        EXPECT_EQ(status_ask_yes_no("Sure (Y/N) ? "), yes) << typed;
        // The prompt has 13 characters; the blank in the 14th column shows that the answer is not
        // echoed.
        EXPECT_EQ(status_row(14), "Sure (Y/N) ?  ");
        EXPECT_FALSE(key_available()) << typed;
    }
}

TEST_F(StatusLine, InputIsUpperCasedAndLimited) {
    struct Input {
        const char* what;
        std::string typed;
        uint32_t max;
        bool taken;
        std::string text;
    } inputs[] = {
        {"letters turn upper case", "test.f\r", 40, true, "TEST.F"},
        {"signs that names take", "\\a-b_c=d/e\r", 40, true, "\\A-B_C=D/E"},
        {"a colon and a blank are ignored", "c: x\r", 40, true, "CX"},
        {"Backspace removes the last", "ab\bc\r", 40, true, "AC"},
        {"the maximum", "123456\r", 5, true, "12345"},
        {"Enter alone does nothing; Escape cancels", "\r\x1B", 40, false, ""},
        {"Escape after text", "abc\x1B", 40, false, "ABC"},
    };
    for (const Input& c : inputs) {
        type(c.typed);
        // Larger than the greatest maximum used here, 40, with its closing zero.
        char out[64];
        EXPECT_EQ(status_read_input("Load which file ? ", c.max, out), c.taken) << c.what;
        // What the buffer holds after Escape is not compared.
        if (c.taken) EXPECT_EQ(std::string(out), c.text) << c.what;
        EXPECT_EQ(status_row(), std::string(80, ' ')) << "cleared afterwards: " << c.what;
        EXPECT_FALSE(key_available()) << c.what;
    }
}

}  // namespace
