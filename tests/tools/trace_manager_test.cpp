// The trace manager: the entries that trace_begin, trace_., trace_type and
// trace_end store, the limits of the line and of the buffer, and the trace
// page as it is drawn on the last screen page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard_driver.h"
#include "data/data_dictionary.h"
#include "kernel/data_records.h"
#include "kernel/forth_stack.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/process/memory_map.h"
#include "tests/support/tools_session.h"
#include "tools/trace_manager.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Checks the trace log from both ends: the bytes that the trace words store and the rows that the
// trace page draws from them. Text gathers in a current line, trace_end or trace_commit turns that
// line into an entry, and this helper reads the entry back as a length byte, its characters and a
// NUL. The page tests fill the log, queue keys and then run trace_page, which takes its keys from
// the FIFO. The order matters: the queued keys must include an Escape before the page starts.
// Results are read straight from the last page of screen memory.
std::string entry(uint32_t i) {
    const uint8_t* e = trace_entry(i);
    EXPECT_EQ(e[e[0] + 1], 0) << "the NUL after entry " << i;
    return std::string(reinterpret_cast<const char*>(e + 1), e[0]);
}

TEST(TraceEntries, ANumberAndAnEmptyLine) {
    ToolsSession s;
    s.line("trace_begin 12 trace_. trace_end");
    EXPECT_EQ(sys.TraceCount, 1u);
    EXPECT_EQ(entry(0), " 12");
    // An entry takes its length plus 2 bytes: " 12" needs 1 + 3 + 1 = 5. The empty entry below
    // adds 2, which makes 7.
    EXPECT_EQ(sys.TraceUsed, 5u);
    s.line("trace_end");
    EXPECT_EQ(sys.TraceCount, 2u);
    EXPECT_EQ(entry(1), "");
    EXPECT_EQ(sys.TraceUsed, 7u);
    s.line("trace_begin -5 trace_. hex FF trace_. decimal \" /done\" trace_type trace_end");
    // trace_. puts a space before the number and follows the current base; trace_type adds the
    // text as it is, so "/done" joins FF directly.
    EXPECT_EQ(entry(2), " -5 FF/done");
    s.line("trace_begin 1 trace_. trace_begin 2 trace_. trace_end");  // trace_begin empties the line
    EXPECT_EQ(entry(3), " 2");
    s.line("trace_clear");
    EXPECT_EQ(sys.TraceCount, 0u);
    EXPECT_EQ(sys.TraceUsed, 0u);
    s.line("trace_begin 7 trace_.");
    s.line("trace_end");  // the line survives between lines
    EXPECT_EQ(entry(0), " 7");
}

TEST(TraceEntries, TextIsDroppedOnceTheLineReachesTheScreenWidth) {
    ToolsSession s;
    variable_cell(var_cols) = 10;
    trace_append("abcdefgh", 8);  // 0 + 1 < 10
    trace_append("xyz", 3);       // 8 + 1 < 10: the line passes the width
    trace_append("q", 1);         // 11 + 1 reaches it: dropped
    trace_commit();
    EXPECT_EQ(entry(0), "abcdefghxyz");
    variable_cell(var_cols) = 80;
    std::string long_text(300, 'x');
    trace_append("start", 5);
    // The width test looks at the 5 characters already there, not at the 300 to come, so the text
    // is accepted and then cut where the line reaches 255, the most a length byte can hold.
    trace_append(long_text.c_str(), uint32_t(long_text.size()));
    trace_commit();
    EXPECT_EQ(entry(1).size(), 255u) << "never past 255 characters";
}

TEST(TraceEntries, AFullBufferGivesUpItsOldestEntries) {
    ToolsSession s;
    // " 1" takes 4 bytes, so five entries fill the 20. Storing nine drops the first four, and
    // entry 0 becomes " 5".
    sys.TraceBufferSize = 20;
    for (int i = 1; i <= 9; ++i) s.line("trace_begin " + std::to_string(i) + " trace_. trace_end");  // 4 bytes each
    EXPECT_EQ(sys.TraceCount, 5u);
    EXPECT_EQ(sys.TraceUsed, 20u);
    EXPECT_EQ(entry(0), " 5");
    EXPECT_EQ(entry(4), " 9");
    // An entry larger than the whole buffer is dropped without giving up the older ones to make
    // room.
    trace_append(std::string(30, 'y').c_str(), 30);  // 32 bytes: never fits
    trace_commit();
    EXPECT_EQ(sys.TraceCount, 5u);
    EXPECT_EQ(entry(4), " 9");
}

TEST(TraceEntries, BadInput) {
    // These inputs raise errors, so the lines run in a child and its outcome is compared with the
    // expected error code.
    expect_error(lines_in_child({"trace_type"}), err_stack_underflow);
    expect_error(lines_in_child({"5 trace_type"}), err_memory);
    expect_error(lines_in_child({"trace_."}), err_stack_underflow);
    expect_error(lines_in_child({"trace_.S"}), err_not_implemented);
    // A body where strings live whose header is not a string's.
    ChildRun run = run_in_child([] {
        ToolsSession s;
        s.line(": holder ;");
        Allotted block = allot_record(32, BlockKind::plain);
        *reinterpret_cast<StringHeader*>(uintptr_t(block.address)) = {10, 5, -1, 0, 0};  // longer than its maximum
        // A string is passed by the address of its characters, 16 bytes past the header, so
        // trace_type finds the length of 10 and the maximum of 5 just below it.
        push_param(int32_t(block.address + 16));
        word_trace_type();
    });
    expect_error(run, err_not_a_string);
}

// ---- The trace page ---------------------------------------------------

constexpr uint8_t esc = 0x01, x_key = 0x2D, release = 0x80, e0 = 0xE0;
// These four are sent after an E0 prefix, as in {e0, up}.
constexpr uint8_t up = 0x48, down = 0x50, page_up = 0x49, page_down = 0x51;

// Queues the make codes of each key and then its break codes, in which bit 7 is set except on the
// E0 prefix: {e0, up} becomes E0 48 E0 C8. Call it before trace_page, which reads the keys while
// it runs.
void press(const std::vector<std::vector<uint8_t>>& keys) {
    for (const auto& k : keys) {
        std::vector<uint8_t> bytes = k;
        for (uint8_t b : k) bytes.push_back(b == e0 ? e0 : uint8_t(b | release));
        platform::kbd_inject_scan_codes(bytes.data(), int(bytes.size()));
    }
}

// Reads one row of text memory, where a page takes 4096 bytes and a row 160: 80 pairs of a
// character and its attribute. The step of 2 skips the attributes. Row 2 of page 1 starts 4096 +
// 320 bytes past the base.
std::string row(int32_t page, int32_t y) {
    const char* cells = reinterpret_cast<const char*>(uintptr_t(platform::text_screen_base + page * 4096 + y * 160));
    std::string text;
    for (int x = 0; x < 80; ++x) text += cells[2 * x];
    return text;
}

std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

class TracePage : public ::testing::Test {
protected:
    ToolsSession s;
    int32_t last_page = 0;
    void SetUp() override {
        // Clears out waiting keys, since a stray Escape would end the page before the test's own
        // keys were read.
        key_fifo_clear();
        last_page = variable_cell(var_pages) - 1;
        // The expected rows assume 25 lines: 24 for entries and the last for help and status.
        ASSERT_EQ(variable_cell(var_rows), 25);
        ASSERT_GE(last_page, 1);
    }
    void entries(int n) {
        for (int i = 0; i < n; ++i) s.line("trace_begin " + std::to_string(i) + " trace_. trace_end");
    }
    // Nine characters from column 70: the index of the first entry shown, a slash and the number
    // of entries, both padded to four places.
    std::string status() const { return row(last_page, 24).substr(70, 9); }
};

// 18h and 19h are the up and down arrows in the PC's character set.
const std::string help_row = "<\x18\x19> Move by one line  <PgUp PgDn> Move by one page   <ESC> abort";

TEST_F(TracePage, ThirtyEntriesShowTheLastTwentyFour) {
    entries(30);
    press({{x_key}, {esc}});
    ASSERT_TRUE(key_available());
    s.line("trace_page");
    // The view opens at the end of the log: 30 entries less 24 rows puts entry 6 on row 0.
    for (int y = 0; y < 24; ++y) EXPECT_EQ(row(last_page, y), padded(" " + std::to_string(6 + y))) << y;
    EXPECT_EQ(row(last_page, 24).substr(0, help_row.size()), help_row);
    EXPECT_EQ(status(), "   6/  30");
    EXPECT_EQ(variable_cell(var_page_no), 0) << "back to the page it was called from";
    EXPECT_FALSE(key_available()) << "Escape ended it";
}

TEST_F(TracePage, FewEntriesLeaveTheOtherRowsBlank) {
    // Calls the page from screen page 1, so the last check can tell a return to the caller's page
    // from a plain reset to 0.
    s.line("screen 1 >page kalvo");
    entries(3);
    press({{esc}});
    s.line("trace_page");
    EXPECT_EQ(row(last_page, 2), padded(" 2"));
    for (int y = 3; y < 24; ++y) EXPECT_EQ(row(last_page, y), std::string(80, ' ')) << y;
    EXPECT_EQ(status(), "   0/   3");
    EXPECT_EQ(variable_cell(var_page_no), 1);
}

TEST_F(TracePage, AnEntryLongerThanTheRowIsCutAtTheScreensEdge) {
    trace_append(std::string(70, 'a').c_str(), 70);
    trace_append(std::string(50, 'b').c_str(), 50);  // 70 + 1 < 80: a 120-character entry
    trace_commit();
    s.line("trace_begin 5 trace_. trace_end");
    press({{esc}});
    s.line("trace_page");
    // The row takes the first 80 of the 120 characters. The other 40 must not run on into row 1,
    // where the next entry belongs.
    EXPECT_EQ(row(last_page, 0), std::string(70, 'a') + std::string(10, 'b'));
    EXPECT_EQ(row(last_page, 1), padded(" 5"));
    EXPECT_EQ(status(), "   0/   2");
}

TEST_F(TracePage, TheMovementKeysMoveTheView) {
    entries(60);  // the last view starts at 36
    // trace_page opens at the end of the log on each call, so every case counts from 36. A page
    // key moves by 24 and the view stops at both ends: 36 to 12, then to 0 and not -12. In the
    // last case, one line down from 0 gives 1, and a page down gives 25.
    struct Case {
        std::vector<std::vector<uint8_t>> keys;
        const char* status;
        int first;
    } cases[] = {
        {{{e0, up}}, "  35/  60", 35},
        {{{e0, down}}, "  36/  60", 36},  // already at the end
        {{{e0, page_up}}, "  12/  60", 12},
        {{{e0, page_up}, {e0, page_up}}, "   0/  60", 0},
        {{{e0, page_up}, {e0, page_up}, {e0, down}, {e0, page_down}}, "  25/  60", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        press(c.keys);
        press({{esc}});
        s.line("trace_page");
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(row(last_page, 0), padded(" " + std::to_string(c.first)));
    }
}

TEST_F(TracePage, AnEmptyLogShowsBlankRows) {
    press({{esc}});
    s.line("trace_page");
    EXPECT_EQ(row(last_page, 0), std::string(80, ' '));
    EXPECT_EQ(status(), "   0/   0");
}

TEST_F(TracePage, NothingWithFewerThanTwoPages) {
    entries(3);
    // SetUp worked out last_page before this change, so row still looks at the same memory before
    // and after the call.
    variable_cell(var_pages) = 1;
    std::string before = row(last_page, 0);
    press({{esc}});
    EXPECT_EQ(s.out("trace_page"), "");
    EXPECT_EQ(row(last_page, 0), before);
    EXPECT_TRUE(key_available()) << "no key was read";
    // The Escape is still queued because the page never opened, so it is removed here.
    key_fifo_clear();
}

}  // namespace
