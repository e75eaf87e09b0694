// The text-screen words in a booted system, seen in the text memory at
// 0xB8000 and in the adapter's cursors: positions, cells and attributes,
// the write-string path with its staging buffer, marked strings, pages,
// cursor shapes, modes and fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/char_case.h"
#include "console/screen_modes.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "kernel/builtin_variables.h"
#include "platform/bios/video_bios.h"
#include "platform/process/memory_map.h"
#include "tests/support/compiler_session.h"

namespace {

using namespace kalvo;
using kalvo::testing::CompilerSession;
using kalvo::testing::Stack;

// The words are run through the compiler session, but the results are mostly read straight from
// the adapter's pages and cursors. A fault shared by a writing word and its reading word therefore
// still shows. Googletest builds a new fixture for each test, while state set by one run call,
// such as page# or ?UpdateCursor, carries over to the next within that test.
class ScreenWords : public ::testing::Test {
protected:
    void SetUp() override { s.line("screen"); }

    // Interprets a line and returns the stack it leaves, emptied afterwards.
    Stack run(const std::string& source) { return s.run_line(source.c_str()); }

    static int cols() { return platform::video_geometry().cols; }
    // A cell is a 16-bit word with the attribute in the high byte and the character in the low
    // byte: 'A' in attribute 0x07 reads as 0x0741. The row width is asked for on each call, so the
    // index follows a mode change. x is not checked; a value past the row's end reads on into the
    // next row.
    static uint16_t cell(int page, int x, int y) {
        return platform::video_page_cells(uint8_t(page))[y * cols() + x];
    }
    static uint8_t attr(int page, int x, int y) { return uint8_t(cell(page, x, y) >> 8); }
    static std::string text(int page, int x, int y, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += char(cell(page, x + i, y));
        return out;
    }
    // The order is x, then y, the same as whereXY leaves them on the stack. Each page has a cursor
    // of its own, so a test that draws on another page must name that page here.
    static std::vector<int> cursor(int page = 0) {
        platform::CursorPos c = platform::video_cursor(uint8_t(page));
        return {c.x, c.y};
    }
    // The size is in bytes, hence the division by two for cells. The result is a copy of all the
    // pages together, so comparing two of them finds a stray write on whichever page it landed.
    static std::vector<uint16_t> text_memory() {
        auto* p = reinterpret_cast<const uint16_t*>(uintptr_t(platform::text_screen_base));
        return std::vector<uint16_t>(p, p + platform::text_screen_size / 2);
    }

    CompilerSession s;
};

// Each case begins with a full gotoXY, so none depends on where the one before it left the cursor.
// gotoX and gotoY must keep the other coordinate: 7 2 followed by 9 gotoX gives 9 2.
TEST_F(ScreenWords, GotoAndWhereWorkOnTheOutputPagesCursor) {
    struct Case {
        const char* source;
        Stack expected;
    } cases[] = {
        {"5 3 gotoXY whereXY", {5, 3}},
        {"7 2 gotoXY 9 gotoX whereXY", {9, 2}},
        {"7 2 gotoXY 4 gotoY whereX whereY", {7, 4}},
        {"0 0 gotoXY 11 gotoY 3 gotoX whereY whereX", {11, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.source), c.expected) << c.source;
    run("5 3 gotoXY");
    EXPECT_EQ(cursor(0), (std::vector<int>{5, 3}));
    // page# chooses the cursor without showing its page.
    run("2 page# ! 20 10 gotoXY");
    EXPECT_EQ(cursor(2), (std::vector<int>{20, 10}));
    EXPECT_EQ(cursor(0), (std::vector<int>{5, 3}));
    EXPECT_EQ(run("whereXY"), (Stack{20, 10}));
    EXPECT_EQ(platform::video_active_page(), 0);
}

TEST_F(ScreenWords, CellWritesFollowUpdateCursor) {
    // With the flag at 0 the cell is written but the cursor stays at 30,20. With -1 it goes to the
    // cell written, not one column beyond it.
    run("30 20 gotoXY 0 ?UpdateCursor ! 10 2 65 !xychar");
    EXPECT_EQ(cell(0, 10, 2), 0x0741);
    EXPECT_EQ(cursor(), (std::vector<int>{30, 20}));
    run("-1 ?UpdateCursor ! 11 2 66 !xychar");
    EXPECT_EQ(cell(0, 11, 2), 0x0742);
    EXPECT_EQ(cursor(), (std::vector<int>{11, 2}));
    // The flag is its first byte: 0x100 is false.
    run("30 20 gotoXY 256 ?UpdateCursor ! 12 2 67 !xychar");
    // Had the whole cell been tested instead of its first byte, 256 would count as true and the
    // cursor would stand at 12,2.
    EXPECT_EQ(cursor(), (std::vector<int>{30, 20}));
}

TEST_F(ScreenWords, CellWordsWriteAndReadCharactersAndAttributes) {
    run("0x1E ScreenBackground ! 3 4 90 !xychar 4 4 0x4F 89 !xyachar");
    EXPECT_EQ(cell(0, 3, 4), 0x1E5A);
    EXPECT_EQ(cell(0, 4, 4), 0x4F59);
    // The attribute lies below the character on the stack. The closing 3 4 shows that reading a
    // cell moves the cursor too while ?UpdateCursor is true: the last write was at 4,4, the last
    // read at 3,4.
    EXPECT_EQ(run("4 4 @xyachar 3 4 @xychar whereXY"), (Stack{0x4F, 89, 90, 3, 4}));
    run("10 6 5 42 !xynchar 77 6 6 0x2F 43 !xynachar");
    // Five copies from column 10 fill columns 10 to 14; the blanks at 9 and 15 show that the run
    // neither starts early nor goes one too far.
    EXPECT_EQ(text(0, 9, 6, 7), " ***** ");
    EXPECT_EQ(attr(0, 14, 6), 0x1E);
    // The copies run on across rows.
    EXPECT_EQ(text(0, 77, 6, 3) + text(0, 0, 7, 4), "++++++ ");
    EXPECT_EQ(attr(0, 2, 7), 0x2F);
}

TEST_F(ScreenWords, CopiesStopAtTheEndOfThePage) {
    // Only ten cells remain from column 70 of the last row, so the count of 5000 has to be cut to
    // 10.
    run("70 24 5000 65 !xynchar");
    for (int x = 70; x < 80; ++x) EXPECT_EQ(cell(0, x, 24), 0x0741) << x;
    EXPECT_EQ(cell(1, 0, 0), 0x0720) << "the next page is not touched";
    // On the last page the end of the page is the end of the text memory.
    std::vector<uint16_t> before = text_memory();
    run("7 page# ! 0 0 0x7FFF 0x1F 66 !xynachar");
    std::vector<uint16_t> after = text_memory();
    const size_t page7 = 7 * platform::text_page_size / 2;
    // The 2000 cells are the 80 by 25 of one page. ASSERT stops at the first wrong cell, where
    // EXPECT could report thousands of them.
    for (size_t i = page7; i < page7 + 2000; ++i) ASSERT_EQ(after[i], 0x1F42) << i;
    EXPECT_EQ(std::vector<uint16_t>(after.begin(), after.begin() + page7),
              std::vector<uint16_t>(before.begin(), before.begin() + page7));
}

// -type pads on the left and type- on the right, up to the given width: 5 with a three-letter text
// gives two blanks. A width smaller than the text, even a negative one, neither cuts it nor pads
// it, so the cursor ends at 3.
TEST_F(ScreenWords, FieldsOfTypeAndItsVariants) {
    struct Case {
        const char* source;
        std::string row;
        int cursor_x;
    } cases[] = {
        {"5 s\" abc\" -type", "  abc ", 5},
        {"5 s\" abc\" type-", "abc   ", 5},
        {"2 s\" abc\" -type", "abc   ", 3},
        {"2 s\" abc\" type-", "abc   ", 3},
        {"-9 s\" abc\" -type", "abc   ", 3},
        {"s\" abc\" type", "abc   ", 3},
        {"65 emit space 66 emit", "A B   ", 3},
        {"3 spaces 67 emit", "   C  ", 4},
        {"-3 spaces 0 spaces 68 emit", "D     ", 1},
    };
    for (const Case& c : cases) {
        // Row 1 is blanked before each case, as a longer result from the case before would
        // otherwise show in the six columns compared.
        run("1 7 aclrline 0 1 gotoXY");
        run(c.source);
        EXPECT_EQ(text(0, 0, 1, 6), c.row) << c.source;
        EXPECT_EQ(cursor(), (std::vector<int>{c.cursor_x, 1})) << c.source;
    }
    run("5 5 gotoXY cr");
    EXPECT_EQ(cursor(), (std::vector<int>{0, 6}));
}

// Teletype output keeps the attributes on the screen; write string gives
// its text the ScreenBackground attribute.
TEST_F(ScreenWords, TeletypeKeepsAttributesWriteStringSetsThem) {
    // Two blanks in 0x4E are laid down first, so that the attribute kept by type differs from the
    // 0x1F that !string uses. The text "ab" takes columns 0 and 1, and "cd" continues at the
    // cursor in 2 and 3.
    run("0 0 2 0x4E 32 !xynachar 0x1F ScreenBackground ! 0 0 gotoXY s\" ab\" type s\" cd\" !string");
    EXPECT_EQ(cell(0, 0, 0), 0x4E61);
    EXPECT_EQ(cell(0, 1, 0), 0x4E62);
    EXPECT_EQ(cell(0, 2, 0), 0x1F63);
    EXPECT_EQ(cell(0, 3, 0), 0x1F64);
    EXPECT_EQ(cursor(), (std::vector<int>{4, 0}));
    // The first text is still written with the flag true and moves the cursor from 4 to 6. The
    // second starts there, but leaves the cursor at 6 because the flag has been cleared in
    // between.
    run("0x2A s\" ef\" !astring 0 ?UpdateCursor ! 0x3B s\" gh\" !astring");
    EXPECT_EQ(cell(0, 4, 0), 0x2A65);
    EXPECT_EQ(cell(0, 6, 0), 0x3B67);
    EXPECT_EQ(cursor(), (std::vector<int>{6, 0}));
}

TEST_F(ScreenWords, WriteStringAtAPosition) {
    run("40 20 gotoXY 10 3 s\" here\" !xystring");
    EXPECT_EQ(text(0, 10, 3, 4), "here");
    // After a string the cursor stands behind its last character, 10 + 4 = 14, whereas a single
    // cell write leaves it on the cell itself.
    EXPECT_EQ(cursor(), (std::vector<int>{14, 3}));
    run("0 ?UpdateCursor ! 40 20 gotoXY 10 4 0x5C s\" there\" !xyastring");
    EXPECT_EQ(text(0, 10, 4, 5), "there");
    EXPECT_EQ(attr(0, 10, 4), 0x5C);
    EXPECT_EQ(cursor(), (std::vector<int>{40, 20}));
    // An empty text writes nothing and leaves the cursor, whatever the policy.
    run("-1 ?UpdateCursor ! 1 1 gotoXY 50 9 s\" \" !xystring");
    EXPECT_EQ(cursor(), (std::vector<int>{1, 1}));
}

// Texts through write string are staged in low memory, 132 characters at
// most; teletype output has no such limit.
TEST_F(ScreenWords, StagingCutsWriteStringTo132Characters) {
    // Neighbouring letters differ, so a lost, doubled or shifted character shows up in the
    // comparison. The 132 characters kept fill row 0 and 52 columns of row 1; all 200 through type
    // take two rows and 40 columns.
    std::string long_text;
    for (int i = 0; i < 200; ++i) long_text += char('A' + i % 26);
    run("0 0 gotoXY s\" " + long_text + "\" !string");
    EXPECT_EQ(text(0, 0, 0, 80) + text(0, 0, 1, 52), long_text.substr(0, 132));
    EXPECT_EQ(cell(0, 52, 1), 0x0720);
    EXPECT_EQ(cursor(), (std::vector<int>{52, 1}));
    run("0 5 gotoXY s\" " + long_text + "\" type");
    EXPECT_EQ(text(0, 0, 5, 80) + text(0, 0, 6, 80) + text(0, 0, 7, 40), long_text);
    EXPECT_EQ(cursor(), (std::vector<int>{40, 7}));
    // The edge: 132 characters whole, the 133rd cut.
    run("0 10 s\" " + long_text.substr(0, 133) + "\" !xystring");
    EXPECT_EQ(text(0, 0, 10, 80) + text(0, 0, 11, 53), long_text.substr(0, 132) + " ");
}

TEST_F(ScreenWords, MarkedStrings) {
    // The word takes the entry's index, the background and the foreground: Blue 1 and Yellow 14
    // give 0x1E for entry 1. Text before the first mark uses entry 0. The mark itself takes up no
    // column, so "cd" follows directly at column 2 and the cursor ends at 4.
    run("1 Blue Yellow >xylstring_attr 0 0 s\" ab~(1)cd\" !xylstring");
    EXPECT_EQ(cell(0, 0, 0), 0x0061);  // entry 0: attribute 0
    EXPECT_EQ(cell(0, 1, 0), 0x0062);
    EXPECT_EQ(cell(0, 2, 0), 0x1E63);
    EXPECT_EQ(cell(0, 3, 0), 0x1E64);
    EXPECT_EQ(cell(0, 4, 0), 0x0720);
    EXPECT_EQ(cursor(), (std::vector<int>{4, 0}));

    // Four columns are compared for each case. Those behind the text must be blank in 0x07, the
    // attribute the row is cleared with, which shows that no part of a mark was written.
    struct Case {
        const char* source;
        std::string shown;
        std::vector<uint8_t> attrs;
    } cases[] = {
        {"s\" ~(2)x~(3)yz\"", "xyz ", {0x4F, 0x2A, 0x2A, 0x07}},
        {"s\" a~(9)b\"", "ab  ", {0x71, 0x71, 0x07, 0x07}},  // no such entry: the attribute stays
        {"s\" ab~(\"", "ab  ", {0x71, 0x71, 0x07, 0x07}},    // a mark cut by the end
        {"s\" ab~(3\"", "ab  ", {0x71, 0x71, 0x07, 0x07}},
        {"s\" ab~\"", "ab  ", {0x71, 0x71, 0x07, 0x07}},
        {"s\" ~(2)~(3)q\"", "q   ", {0x2A, 0x07, 0x07, 0x07}},
    };
    // Entry 2 becomes 4 * 16 + 15 = 0x4F and entry 3 becomes 2 * 16 + 10 = 0x2A. Entry 0 is set
    // again by the run that follows, to 7 * 16 + 1 = 0x71, and that is the value the cases expect
    // for unmarked text.
    run("0 Blue 0x17 >xylstring_attr 2 Red White >xylstring_attr 3 Green LightGreen >xylstring_attr");
    // Entry 0: 0x10 + (0x17 AND 0x0F) = 0x17; an index outside 0..7 changes nothing.
    run("0 7 1 >xylstring_attr 8 Red Red >xylstring_attr -1 Red Red >xylstring_attr");
    for (const Case& c : cases) {
        run("3 0x07 aclrline 0 3 " + std::string(c.source) + " !xylstring");
        EXPECT_EQ(text(0, 0, 3, 4), c.shown) << c.source;
        for (int x = 0; x < 4; ++x) EXPECT_EQ(attr(0, x, 3), c.attrs[x]) << c.source << " column " << x;
    }
    // Another separator; with ?UpdateCursor false the cursor goes back.
    run("'| >xylstring_char 0 ?UpdateCursor ! 9 9 gotoXY 0 4 s\" a|(2)b~\" !xylstring");
    // With '|' as the separator, '~' is an ordinary character and is shown.
    EXPECT_EQ(text(0, 0, 4, 3), "ab~");
    EXPECT_EQ(attr(0, 1, 4), 0x4F);
    EXPECT_EQ(cursor(), (std::vector<int>{9, 9}));
}

TEST_F(ScreenWords, ClearingWords) {
    // The page is filled with 'X' in 0x1F, so a cell that still reads 0x1F58 was not touched by
    // the clearing words.
    run("0 0 2000 0x1F 88 !xynachar");
    run("5 0x3F aclrline");
    EXPECT_EQ(cursor(), (std::vector<int>{0, 5}));
    for (int x = 0; x < 80; ++x) ASSERT_EQ(cell(0, x, 5), 0x3F20) << x;
    run("0x4E ScreenBackground ! 6 clrline");
    EXPECT_EQ(cell(0, 79, 6), 0x4E20);
    // aclreol leaves the row's last column alone, and the cursor.
    run("75 7 gotoXY 0x5D aclreol");
    for (int x = 75; x < 79; ++x) EXPECT_EQ(cell(0, x, 7), 0x5D20) << x;
    EXPECT_EQ(cell(0, 79, 7), 0x1F58);
    EXPECT_EQ(cell(0, 74, 7), 0x1F58);
    EXPECT_EQ(cursor(), (std::vector<int>{75, 7}));
    // These are the edges of clearing to the row's end. From column 79 there is nothing to clear,
    // since the last column is left alone; from column 78 exactly one cell is cleared.
    run("79 8 gotoXY 0x5D aclreol 78 9 gotoXY clreol");
    EXPECT_EQ(cell(0, 79, 8), 0x1F58);
    EXPECT_EQ(cell(0, 78, 9), 0x4E20);
    EXPECT_EQ(cell(0, 79, 9), 0x1F58);
    run("10 10 gotoXY clreol");
    EXPECT_EQ(cell(0, 10, 10), 0x4E20);
    EXPECT_EQ(cell(0, 78, 10), 0x4E20);
    EXPECT_EQ(cell(0, 79, 10), 0x1F58);
    // AttrCls and cls clear the output page only and home its cursor.
    run("1 page# ! 0 0 5 65 !xynchar 40 12 gotoXY 0x71 AttrCls");
    EXPECT_EQ(cursor(1), (std::vector<int>{0, 0}));
    // Column 79 is the one to look at: a full clear has to reach the last column that aclreol
    // leaves out.
    for (int y = 0; y < 25; ++y) ASSERT_EQ(cell(1, 79, y), 0x7120) << y;
    EXPECT_EQ(cell(0, 0, 0), 0x1F58);
    run("0 page# ! cls");
    EXPECT_EQ(cell(0, 0, 0), 0x4E20);
    EXPECT_EQ(cell(0, 79, 24), 0x4E20);
    EXPECT_EQ(cursor(0), (std::vector<int>{0, 0}));
}

TEST_F(ScreenWords, DrawingOnAHiddenPageThenShowingIt) {
    // The string takes columns 2 to 7 of page 1 and moves that page's cursor to 8, where emit then
    // puts 'A'. Both ways of output thus follow page# and not the page displayed.
    run("1 page# ! 0x1F AttrCls 2 1 s\" hidden\" !xystring 65 emit");
    EXPECT_EQ(platform::video_active_page(), 0);
    EXPECT_EQ(text(1, 2, 1, 7), "hiddenA");
    EXPECT_EQ(text(0, 2, 1, 7), "       ");
    run("page>");
    EXPECT_EQ(platform::video_active_page(), 1);
    // Unlike a store into page#, >page selects the output page and displays it in one step.
    run("3 >page");
    EXPECT_EQ(platform::video_active_page(), 3);
    EXPECT_EQ(variable_cell(var_page_no), 3);
}

// A page beyond the adapter's: the BIOS ignores the calls for it, and
// nothing is written anywhere.
TEST_F(ScreenWords, APageTheAdapterDoesNotHave) {
    // Page 1 is displayed first, so that a display which stays put can be told from one that falls
    // back to page 0.
    run("1 >page");
    std::vector<uint16_t> before = text_memory();
    run("9 >page 65 emit s\" text\" type 5 5 gotoXY 0 0 s\" x\" !xystring 0 0 66 !xychar cls 0 aclreol");
    EXPECT_EQ(variable_cell(var_page_no), 9);
    EXPECT_EQ(platform::video_active_page(), 1);
    EXPECT_EQ(text_memory(), before);
    // For such a page the cursor position, the attribute and the character all read as zero.
    EXPECT_EQ(run("whereXY 0 0 @xyachar"), (Stack{0, 0, 0, 0}));
}

TEST_F(ScreenWords, OffTheScreenPositionsStayInThePage) {
    std::vector<uint16_t> before = text_memory();
    // Page 7 is the last one, so an offset computed from these positions would run beyond it. The
    // whole text memory is compared, since an offset that wrapped round could land on an earlier
    // page.
    run("7 page# ! 200 200 65 !xychar 0 100 s\" far\" !xystring 300 clrline");
    EXPECT_EQ(text_memory(), before);
}

TEST_F(ScreenWords, CursorShapes) {
    struct Case {
        const char* source;
        uint16_t shape;
    } cases[] = {
        {"0 cursor", 0x1111}, {"1 cursor", 0x0E0F}, {"2 cursor", 0x000F},
        {"3 cursor", 0x000F}, {"-1 cursor", 0x000F}, {"0 cursor 1 cursor", 0x0E0F},
    };
    run("2 cursor");
    for (const Case& c : cases) {
        run(c.source);
        EXPECT_EQ(platform::video_cursor_shape(), c.shape) << c.source;
    }
    run("0 cursor");
    EXPECT_FALSE(platform::video_cursor_visible());
    // The heights follow the font.
    run("loadcharset_8x8 1 cursor");
    EXPECT_EQ(platform::video_cursor_shape(), 0x0607);
    run("2 cursor");
    EXPECT_EQ(platform::video_cursor_shape(), 0x0007);
}

TEST_F(ScreenWords, FontsAndModesReadTheGeometryAgain) {
    EXPECT_EQ(run("#rows #cols #pages GetVideoMode"), (Stack{25, 80, 8, 3}));
    // The cases share one session and build on each other: the mode sets come after the font
    // loads, and must bring the row count of the mode itself. The fonts divide the 400 scan lines
    // of the text mode: 400 / 8 = 50 rows, 400 / 14 = 28, 400 / 16 = 25.
    struct Case {
        const char* source;
        Stack expected;  // #rows #cols #pages
    } cases[] = {
        {"loadcharset_8x8", {50, 80, 4}},
        {"loadcharset_8x14", {28, 80, 7}},
        {"loadcharset_8x16", {25, 80, 8}},
        {"1 SetVideoMode", {25, 40, 8}},
        {"0x12 SetVideoMode", {30, 80, 1}},
        {"3 SetVideoMode", {25, 80, 8}},
    };
    for (const Case& c : cases) {
        run(c.source);
        EXPECT_EQ(run("#rows #cols #pages"), c.expected) << c.source;
        EXPECT_EQ(variable_cell(var_gpages), c.expected[2]) << c.source;
    }
    // Setting a mode puts the output page back to 0, here from 2.
    run("2 >page 0x01 SetVideoMode");
    EXPECT_EQ(variable_cell(var_page_no), 0);
    EXPECT_EQ(run("GetVideoMode"), Stack{1});
}

// The BIOS's change hook runs inside the calls that change the screen: there
// the break counter shows whether the word holds Ctrl-Break off.
std::vector<uint32_t> counters_seen;
// The hook is a plain function without an argument for context, which is why its readings go into
// a global that each case empties first.
void note_break_counter() { counters_seen.push_back(sys.BreakCounter); }

TEST_F(ScreenWords, BiosCallsHoldCtrlBreakOffExceptTheFontLoads) {
    struct Case {
        const char* source;
        bool held;
    } cases[] = {
        {"65 emit", true},          {"s\" ab\" type", true},     {"3 spaces", true},
        {"5 5 gotoXY", true},       {"6 gotoX", true},           {"1 1 66 !xychar", true},
        {"1 1 0x1E 66 !xyachar", true}, {"1 1 3 66 !xynchar", true}, {"s\" ab\" !string", true},
        {"0 0 s\" ab\" !xystring", true}, {"0 0 s\" a~(1)b\" !xylstring", true}, {"2 clrline", true},
        {"clreol", true},           {"cls", true},               {"page>", true},
        {"1 cursor", true},         {"3 SetVideoMode", true},    {".S", true},
        {"loadcharset_8x8", false}, {"loadcharset_8x16", false},
    };
    for (const Case& c : cases) {
        counters_seen.clear();
        platform::video_set_hooks(nullptr, note_break_counter);
        run(c.source);
        // The hook is removed before the checks, because a failing ASSERT leaves the test at once
        // and would otherwise keep it installed for the tests after it.
        platform::video_set_hooks(nullptr, nullptr);
        // Without a reading the loop below would pass without having checked anything.
        ASSERT_FALSE(counters_seen.empty()) << c.source;
        for (uint32_t n : counters_seen) EXPECT_EQ(n > 0, c.held) << c.source;
        // The counter must be back at zero after the word, or Ctrl-Break would stay held off.
        EXPECT_EQ(sys.BreakCounter, 0u) << c.source;
    }
}

// The expected counts are the low three bits of the reported byte, with zero standing for eight: 9
// gives 1, 16 gives 8 and 255 gives 7.
TEST(ScreenGeometry, ThePageCountIsOneToEight) {
    struct Case {
        uint8_t reported;
        int32_t pages;
    } cases[] = {{0, 8}, {1, 1}, {4, 4}, {7, 7}, {8, 8}, {9, 1}, {16, 8}, {255, 7}};
    for (const Case& c : cases) EXPECT_EQ(display_pages(c.reported), c.pages) << int(c.reported);
}

TEST_F(ScreenWords, ColoursAndAttributes) {
    EXPECT_EQ(run("Black Blue Green Cyan Red Magenta Brown LightGray"), (Stack{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(run("DarkGray LightBlue LightGreen LightCyan LightRed LightMagenta Yellow White"),
              (Stack{8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(run("Blue Yellow BackForeGround"), Stack{0x1E});
    // The result is plainly background * 16 + foreground, so a foreground above 15 spills into the
    // background: 16 + 20 = 36. A negative background works the same way, -16 + 3 = -13.
    EXPECT_EQ(run("1 20 BackForeGround"), Stack{36});  // no masking
    EXPECT_EQ(run("-1 3 BackForeGround"), Stack{-13});
    // Inside a definition the colours and the combining word are compiled, and must give the same
    // value as when interpreted.
    EXPECT_EQ(run(": t Red White BackForeGround ; t"), Stack{0x4F});
}

// The low byte decides the case. A change to upper case through the table drops the higher bits,
// so 0x161 becomes 'A', while lower case adds 0x20 and keeps them, so 0x141 becomes 0x161.
// Accented letters go to their plain capital, as 0x82 to 'E', and are left alone by charlowercase.
TEST_F(ScreenWords, LetterCase) {
    struct Case {
        int32_t c;
        int32_t upper, lower;
    } cases[] = {
        {'a', 'A', 'a'},     {'z', 'Z', 'z'},      {'A', 'A', 'a'},    {'Z', 'Z', 'z'},
        {'[', '[', '['},     {'@', '@', '@'},      {0x82, 'E', 0x82},  {0x9A, 'U', 0x9A},
        {0x9B, 0x9B, 0x9B},  {0x9F, 0x9F, 0x9F},   {0xA4, 'N', 0xA4},  {0xA7, 'O', 0xA7},
        {0xA8, 0xA8, 0xA8},  {0x161, 'A', 0x161},  {0x141, 0x141, 0x161}, {-0xBF, -0xBF, -0xBF + 0x20}, {-0x9F, 'A', -0x9F},
    };
    for (const Case& c : cases) {
        std::string n = std::to_string(c.c);
        EXPECT_EQ(run(n + " charuppercase"), Stack{c.upper}) << c.c;
        EXPECT_EQ(run(n + " charlowercase"), Stack{c.lower}) << c.c;
        // char_upper works on a byte, so only the low byte of the expected value is compared:
        // 0x141 is checked as 0x41.
        EXPECT_EQ(int32_t(char_upper(uint8_t(c.c))), c.upper & 0xFF) << c.c;
    }
}

// The system's fixed texts (here those of .S) go through write string in
// ScreenBackground and advance the cursor; the numbers between them are
// teletype output, which keeps the attributes on the screen.
TEST_F(ScreenWords, SystemTextsCarryScreenBackgroundNumbersKeepTheCells) {
    // The row starts as blanks in 0x44. "Stack: " takes columns 0 to 6 in 0x2B; the 7 lands on
    // column 7 in the old 0x44, and the blank after it brings the cursor to 9. The fixed text
    // advances the cursor although ?UpdateCursor is 0, and the variable must still be 0
    // afterwards.
    run("0 3 80 0x44 32 !xynachar 0x2B ScreenBackground ! 0 ?UpdateCursor ! 0 3 gotoXY 7 .S");
    EXPECT_EQ(text(0, 0, 3, 10), "Stack: 7  ");
    EXPECT_EQ(attr(0, 0, 3), 0x2B);
    EXPECT_EQ(attr(0, 6, 3), 0x2B);
    EXPECT_EQ(attr(0, 7, 3), 0x44);
    EXPECT_EQ(cursor(), (std::vector<int>{9, 3}));
    EXPECT_EQ(variable_cell(var_UpdateCursor), 0);
}

// rt_." is reached from built-in code with its text inline after the call.
uint32_t rt_dot_quote_load = 0;
const char* inline_text = nullptr;

// Lays down the call, the text with its closing zero, and then code that pushes 42. The called
// routine has to return behind the zero and not to the byte after the call, where the text would
// be run as code. An empty text is just the zero.
void gen_message_then_42(SystemAsm& a) {
    a.call_routine(rt_dot_quote_load);
    for (const char* p = inline_text;; ++p) {
        a.db(uint8_t(*p));
        if (!*p) break;
    }
    a.push_param(42);
    a.ret();
}

TEST_F(ScreenWords, SystemMessagesAdvanceTheCursorInScreenBackground) {
    // This must be set before a routine is installed, since the generator takes the call's target
    // from it.
    rt_dot_quote_load = builtin_template_code(builtin_index("rt_.\""));
    // The last case keeps a pointer into this string, so it has to outlive the loop and must not
    // be changed.
    std::string long_text(140, 'm');
    struct Case {
        const char* text;
        int x, y;            // where the last row of it begins
        std::string shown;   // that row
        std::vector<int> cursor;
    } cases[] = {
        {"hello", 10, 2, "hello", {15, 2}},
        {"", 10, 2, "", {10, 2}},
        {"a\r\nb", 0, 3, "b", {1, 3}},
        // 132 of the 140: 70 on row 2, 62 on row 3.
        {long_text.c_str(), 0, 3, std::string(62, 'm') + " ", {62, 3}},
    };
    for (const Case& c : cases) {
        // The generator takes no text argument and reads this pointer while the routine is built,
        // so it is set before install_routine.
        inline_text = c.text;
        uint32_t code = kalvo::testing::install_routine(gen_message_then_42);
        run("2 clrline 3 clrline 0x2B ScreenBackground ! 0 ?UpdateCursor ! 10 2 gotoXY");
        // The stack is emptied first, so that 42 alone is left if the routine consumes and leaves
        // nothing else.
        s.set_stack({});
        run_forth(code);
        EXPECT_EQ(s.stack(), Stack{42}) << "the code after the text runs: " << c.text;
        EXPECT_EQ(cursor(), c.cursor) << c.text;
        EXPECT_EQ(variable_cell(var_UpdateCursor), 0) << "restored";
        EXPECT_EQ(text(0, c.x, c.y, int(c.shown.size())), c.shown) << c.text;
        // An empty text writes no cell, so there is no attribute to look at.
        if (!c.shown.empty()) {
            EXPECT_EQ(attr(0, c.x, c.y), 0x2B) << c.text;
        }
    }
}

}  // namespace
