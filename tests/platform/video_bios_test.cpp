// The emulated VGA text adapter through its interrupt 10h interface: what
// lands in the text memory at 0xB8000, where the cursors go, and what the
// queries report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bios/video_bios.h"
#include "platform/process/memory_map.h"
#include "platform/process/register_image.h"

namespace kalvo::platform {
namespace {

// Page 7's memory serves as a low-memory buffer for strings and records:
// it is mapped below 1 MB and no test here displays it.
constexpr uint16_t buffer_segment = uint16_t((text_screen_base + 7 * text_page_size) >> 4);
uint8_t* const buffer = reinterpret_cast<uint8_t*>(uintptr_t(linear(buffer_segment, 0)));

std::vector<uint8_t> seen_text;
void record_text(uint8_t ch) { seen_text.push_back(ch); }

class VideoBios : public testing::Test {
protected:
    void SetUp() override {
        video_set_hooks(record_text, nullptr);
        video_init();
        seen_text.clear();
    }
    void TearDown() override { video_set_hooks(nullptr, nullptr); }

    static RegImage call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        RegImage r;
        r.eax = ax;
        r.ebx = bx;
        r.ecx = cx;
        r.edx = dx;
        video_int10(r);
        return r;
    }
    static void gotoxy(int page, int x, int y) { call(0x0200, uint16_t(page << 8), 0, uint16_t(y << 8 | x)); }
    static void teletype(int page, const char* s) {
        while (*s) call(uint16_t(0x0E00 | uint8_t(*s++)), uint16_t(page << 8));
    }
    static uint16_t cell(int page, int x, int y) {
        return video_page_cells(uint8_t(page))[y * video_geometry().cols + x];
    }
    static std::string text(int page, int x, int y, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(cell(page, x + i, y));
        return s;
    }
    static void expect_cursor(int page, int x, int y) {
        CursorPos c = video_cursor(uint8_t(page));
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, y);
    }
    // Row y of page 0 holds its letter ('a' + y) with attribute 0x10 + y.
    static void fill_rows() {
        for (int y = 0; y < 25; ++y) {
            gotoxy(0, 0, y);
            call(uint16_t(0x0900 | ('a' + y)), uint16_t(0x10 + y), 80);
        }
    }
    static RegImage write_string(int page, int mode, int attr, int x, int y, const char* s, int count) {
        std::memcpy(buffer, s, size_t(count) * (mode & 2 ? 2 : 1));
        RegImage r;
        r.eax = uint32_t(0x1300 | mode);
        r.ebx = uint32_t(page << 8 | attr);
        r.ecx = uint32_t(count);
        r.edx = uint32_t(y << 8 | x);
        r.es = buffer_segment;
        r.ebp = 0;
        video_int10(r);
        return r;
    }
};

TEST_F(VideoBios, InitialStateIsBlankMode3OnEveryPage) {
    VideoGeometry g = video_geometry();
    EXPECT_EQ(g.mode, 3);
    EXPECT_EQ(g.cols, 80);
    EXPECT_EQ(g.rows, 25);
    EXPECT_EQ(g.pages, 8);
    EXPECT_EQ(video_active_page(), 0);
    auto* memory = reinterpret_cast<uint16_t*>(uintptr_t(text_screen_base));
    for (uint32_t i = 0; i < text_screen_size / 2; ++i) ASSERT_EQ(memory[i], 0x0720) << i;
    for (int page = 0; page < 8; ++page) {
        EXPECT_EQ(video_page_cells(uint8_t(page)),
                  reinterpret_cast<volatile uint16_t*>(uintptr_t(text_screen_base + page * text_page_size)));
        expect_cursor(page, 0, 0);
    }
}

TEST_F(VideoBios, TeletypeWrapsAtColumn80) {
    gotoxy(0, 78, 3);
    teletype(0, "ABC");
    EXPECT_EQ(text(0, 78, 3, 2), "AB");
    EXPECT_EQ(text(0, 0, 4, 1), "C");
    expect_cursor(0, 1, 4);
}

TEST_F(VideoBios, TeletypeKeepsTheCellAttributes) {
    gotoxy(0, 10, 5);
    call(0x0920, 0x004F, 3);
    teletype(0, "xyz");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cell(0, 10 + i, 5), uint16_t(0x4F00 | ("xyz"[i])));
}

TEST_F(VideoBios, LineFeedOnTheBottomRowScrollsThePageWithItsAttributes) {
    fill_rows();
    call(0x0920, 0x005E, 1);  // (0, 24) now blank in 0x5E; the rest of row 24 stays 0x28
    gotoxy(0, 40, 24);
    call(0x0920, 0x004E, 1);  // the cell under the cursor lends the new row its attribute
    teletype(0, "\n");
    for (int y = 0; y < 23; ++y) {
        ASSERT_EQ(cell(0, 0, y), uint16_t((0x11 + y) << 8 | ('b' + y))) << y;
        ASSERT_EQ(cell(0, 79, y), uint16_t((0x11 + y) << 8 | ('b' + y))) << y;
    }
    EXPECT_EQ(cell(0, 0, 23), 0x5E20);
    EXPECT_EQ(cell(0, 40, 23), 0x4E20);
    EXPECT_EQ(cell(0, 1, 23), uint16_t(0x28 << 8 | 'y'));
    for (int x = 0; x < 80; ++x) ASSERT_EQ(cell(0, x, 24), 0x4E20) << x;
    expect_cursor(0, 40, 24);
    EXPECT_EQ(cell(1, 0, 0), 0x0720) << "the next page is not touched";
}

TEST_F(VideoBios, WrapOnTheLastCellScrolls) {
    gotoxy(0, 79, 24);
    teletype(0, "Z");
    EXPECT_EQ(text(0, 79, 23, 1), "Z");
    expect_cursor(0, 0, 24);
}

TEST_F(VideoBios, ControlCharactersMoveTheCursorWithoutWriting) {
    struct Case {
        int x, y;
        char ch;
        int want_x, want_y;
    } cases[] = {
        {0, 3, '\b', 0, 3},   // back space stops at the left edge
        {5, 3, '\b', 4, 3},
        {40, 3, '\r', 0, 3},
        {7, 3, '\n', 7, 4},   // line feed keeps the column
        {9, 3, '\a', 9, 3},   // the bell moves nothing
    };
    for (const Case& c : cases) {
        video_init();
        gotoxy(0, c.x, c.y);
        char s[2] = {c.ch, 0};
        teletype(0, s);
        SCOPED_TRACE(int(c.ch));
        expect_cursor(0, c.want_x, c.want_y);
        for (int y = 0; y < 25; ++y) ASSERT_EQ(text(0, 0, y, 80), std::string(80, ' '));
    }
}

TEST_F(VideoBios, TextHookSeesWhatLandsOnTheScreen) {
    gotoxy(0, 0, 0);
    teletype(0, "\b");  // at the left edge: no effect, not reported
    teletype(0, "a\bb\r\n\a");
    EXPECT_EQ(std::string(seen_text.begin(), seen_text.end()), "a\bb\r\n\a");
}

TEST_F(VideoBios, EachPageHasItsOwnCursor) {
    gotoxy(2, 10, 4);
    gotoxy(0, 3, 1);
    teletype(2, "P2");
    EXPECT_EQ(text(2, 10, 4, 2), "P2");
    expect_cursor(2, 12, 4);
    expect_cursor(0, 3, 1);
    EXPECT_EQ(text(0, 10, 4, 2), "  ");
    RegImage r = call(0x0300, 0x0200);
    EXPECT_EQ(r.dh(), 4);
    EXPECT_EQ(r.dl(), 12);
    // video_teletype writes on the active page
    call(0x0502);
    video_teletype('!');
    EXPECT_EQ(text(2, 12, 4, 1), "!");
}

TEST_F(VideoBios, SelectPageAndGetMode) {
    call(0x0505);
    RegImage r = call(0x0F00);
    EXPECT_EQ(r.al(), 3);
    EXPECT_EQ(r.ah(), 80);
    EXPECT_EQ(r.bh(), 5);
    call(0x0508);  // mode 3 has 8 pages: ignored
    EXPECT_EQ(video_active_page(), 5);
}

TEST_F(VideoBios, WriteStringModes) {
    gotoxy(0, 1, 1);
    write_string(0, 0, 0x1E, 10, 2, "abc", 3);
    EXPECT_EQ(cell(0, 10, 2), uint16_t(0x1E00 | 'a'));
    EXPECT_EQ(cell(0, 12, 2), uint16_t(0x1E00 | 'c'));
    expect_cursor(0, 1, 1);  // mode 0 puts the cursor back

    write_string(0, 1, 0x2F, 78, 3, "xyz", 3);
    EXPECT_EQ(cell(0, 78, 3), uint16_t(0x2F00 | 'x'));
    EXPECT_EQ(cell(0, 0, 4), uint16_t(0x2F00 | 'z'));  // wraps like teletype
    expect_cursor(0, 1, 4);

    write_string(0, 3, 0, 0, 6, "p\x41q\x42", 2);  // character and attribute pairs
    EXPECT_EQ(cell(0, 0, 6), uint16_t(0x4100 | 'p'));
    EXPECT_EQ(cell(0, 1, 6), uint16_t(0x4200 | 'q'));
    expect_cursor(0, 2, 6);

    write_string(3, 1, 0x07, 5, 7, "ab\r\ncd", 6);  // controls act; on page 3
    EXPECT_EQ(text(3, 5, 7, 2), "ab");
    EXPECT_EQ(text(3, 0, 8, 2), "cd");
    expect_cursor(3, 2, 8);
    EXPECT_EQ(std::string(seen_text.begin(), seen_text.end()), "abcxyzpqab\r\ncd");
}

TEST_F(VideoBios, WriteStringOutsideLowMemoryIsIgnored) {
    RegImage r;
    r.eax = 0x1301;
    r.ebx = 0x0007;
    r.ecx = 5;
    r.es = 0x0000;  // linear 0x100: the BIOS data area, not mapped here
    r.ebp = 0x100;
    video_int10(r);
    expect_cursor(0, 0, 0);
    EXPECT_EQ(text(0, 0, 0, 5), "     ");
}

TEST_F(VideoBios, ScrollWindowUpAndDown) {
    struct Case {
        uint16_t ax;
        int from_row_2;  // row whose letter row 2 of the window shows after the call
        int blank_row;   // the window row that is filled
    } cases[] = {
        {0x0601, 3, 4},  // up one: rows 2..4 show 3, 4, blank
        {0x0701, 1, 2},  // down one: rows 2..4 show blank, 2, 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ax);
        video_init();
        fill_rows();
        call(c.ax, 0x1F00, 0x020A, 0x0414);  // window (10, 2) .. (20, 4), fill 0x1F
        for (int y = 2; y <= 4; ++y) {
            uint16_t want = y == c.blank_row ? 0x1F20
                            : uint16_t((0x10 + y + (c.from_row_2 - 2)) << 8 | ('a' + y + (c.from_row_2 - 2)));
            EXPECT_EQ(cell(0, 10, y), want) << y;
            EXPECT_EQ(cell(0, 20, y), want) << y;
            EXPECT_EQ(cell(0, 9, y), uint16_t((0x10 + y) << 8 | ('a' + y))) << "left of the window";
            EXPECT_EQ(cell(0, 21, y), uint16_t((0x10 + y) << 8 | ('a' + y))) << "right of the window";
        }
        EXPECT_EQ(cell(0, 10, 1), uint16_t(0x11 << 8 | 'b')) << "above the window";
        EXPECT_EQ(cell(0, 10, 5), uint16_t(0x15 << 8 | 'f')) << "below the window";
    }
}

TEST_F(VideoBios, ScrollWithZeroLinesClearsAndWindowsEndAtTheScreenEdge) {
    fill_rows();
    call(0x0600, 0x3000, 0x1700, 0xFFFF);  // rows 23.. to the bottom right, clamped
    for (int x = 0; x < 80; ++x) {
        ASSERT_EQ(cell(0, x, 23), 0x3020);
        ASSERT_EQ(cell(0, x, 24), 0x3020);
    }
    EXPECT_EQ(cell(0, 0, 22), uint16_t(0x26 << 8 | 'w'));
    EXPECT_EQ(cell(1, 0, 0), 0x0720);
}

TEST_F(VideoBios, ScrollActsOnTheActivePage) {
    gotoxy(1, 0, 1);
    teletype(1, "q");
    call(0x0501);
    call(0x0601, 0x0700, 0x0000, 0x184F);
    EXPECT_EQ(text(1, 0, 0, 1), "q");
}

TEST_F(VideoBios, ReadAndWriteCharacters) {
    gotoxy(0, 78, 0);
    call(0x0941, 0x001E, 3);  // 'A' x 3 in 0x1E: runs on to the next row
    EXPECT_EQ(cell(0, 78, 0), 0x1E41);
    EXPECT_EQ(cell(0, 79, 0), 0x1E41);
    EXPECT_EQ(cell(0, 0, 1), 0x1E41);
    EXPECT_EQ(cell(0, 1, 1), 0x0720);
    expect_cursor(0, 78, 0);

    call(0x0A42, 0x0000, 2);  // 'B' x 2, attributes kept
    EXPECT_EQ(cell(0, 78, 0), 0x1E42);
    EXPECT_EQ(cell(0, 79, 0), 0x1E42);
    EXPECT_EQ(cell(0, 0, 1), 0x1E41);

    EXPECT_EQ(call(0x0800).ax(), 0x1E42);
    gotoxy(4, 3, 3);
    call(0x0958, 0x0470, 1);  // page 4
    EXPECT_EQ(call(0x0800, 0x0400).ax(), 0x7058);
    EXPECT_EQ(call(0x0800).ax(), 0x1E42) << "page 0 unchanged";
}

TEST_F(VideoBios, WriteCharactersStopAtThePageEnd) {
    gotoxy(0, 79, 24);
    call(0x0958, 0x0070, 5);
    EXPECT_EQ(cell(0, 79, 24), 0x7058);
    EXPECT_EQ(cell(1, 0, 0), 0x0720);
}

TEST_F(VideoBios, CursorShapeAndVisibility) {
    struct Case {
        uint16_t cx;
        bool visible, block;
    } cases[] = {
        {0x0E0F, true, false},  // underline: lines h-2 .. h-1
        {0x000F, true, true},   // block: lines 0 .. h-1
        {0x1111, false, false}, // start below the 16-line cell: hidden
        {0x2E0F, false, false}, // bit 5: cursor off
        {0x0F0E, false, false}, // start after end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cx);
        call(0x0100, 0, c.cx);
        EXPECT_EQ(call(0x0300).cx(), c.cx);
        EXPECT_EQ(video_cursor_visible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(video_cursor_is_block(), c.block);
        }
    }
}

TEST_F(VideoBios, SetModeClearsAndResets) {
    teletype(0, "junk");
    gotoxy(3, 9, 9);
    call(0x0503);
    call(0x0100, 0, 0x2000);
    call(0x0003);
    EXPECT_EQ(video_active_page(), 0);
    expect_cursor(0, 0, 0);
    expect_cursor(3, 0, 0);
    EXPECT_TRUE(video_cursor_visible());
    EXPECT_EQ(text(0, 0, 0, 4), "    ");
}

TEST_F(VideoBios, SetModeWithBit7KeepsTheMemory) {
    teletype(0, "keep");
    call(0x0083);
    EXPECT_EQ(text(0, 0, 0, 4), "keep");
    EXPECT_EQ(call(0x0F00).al(), 3);
}

TEST_F(VideoBios, OtherModesReportTheirGeometry) {
    struct Case {
        uint8_t mode, cols, rows, height, pages;
    } cases[] = {
        {0x01, 40, 25, 16, 8}, {0x0D, 40, 25, 8, 8}, {0x10, 80, 25, 14, 2},
        {0x12, 80, 30, 16, 1}, {0x13, 40, 25, 8, 1}, {0x6A, 100, 37, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        call(c.mode);
        RegImage r = call(0x0F00);
        EXPECT_EQ(r.al(), c.mode);
        EXPECT_EQ(r.ah(), c.cols);
        r = call(0x1130);
        EXPECT_EQ(r.dl(), c.rows - 1);
        EXPECT_EQ(r.cx(), c.height);
        EXPECT_EQ(video_geometry().pages, c.pages);
        EXPECT_EQ(video_geometry().text, c.mode < 4);
    }
    call(0x0077);  // a mode this adapter does not know: recorded, geometry kept
    EXPECT_EQ(call(0x0F00).al(), 0x77);
    EXPECT_EQ(call(0x0F00).ah(), 100);
}

// AH=1Bh into the low-memory buffer; returns the record.
std::vector<uint8_t> state_record() {
    std::memset(buffer, 0xEE, 128);
    RegImage r;
    r.eax = 0x1B00;
    r.ebx = 0;
    r.es = buffer_segment;
    r.edi = 0;
    video_int10(r);
    EXPECT_EQ(r.al(), 0x1B);
    EXPECT_EQ(buffer[64], 0xEE) << "the record is 64 bytes";
    return std::vector<uint8_t>(buffer, buffer + 64);
}

TEST_F(VideoBios, StateRecordFields) {
    gotoxy(3, 7, 9);
    call(0x0502);
    call(0x0100, 0, 0x000F);
    std::vector<uint8_t> rec = state_record();
    EXPECT_EQ(rec[0x04], 3);                            // mode
    EXPECT_EQ(rec[0x05] | rec[0x06] << 8, 80);          // columns
    EXPECT_EQ(rec[0x07] | rec[0x08] << 8, 4096);        // page size
    EXPECT_EQ(rec[0x09] | rec[0x0A] << 8, 2 * 4096);    // start of the active page
    EXPECT_EQ(rec[0x0B + 2 * 3], 7);                    // page 3's cursor column
    EXPECT_EQ(rec[0x0C + 2 * 3], 9);                    // and row
    EXPECT_EQ(rec[0x1B], 0x0F);                         // cursor end line
    EXPECT_EQ(rec[0x1C], 0x00);                         // cursor start line
    EXPECT_EQ(rec[0x1D], 2);                            // active page
    EXPECT_EQ(rec[0x1E] | rec[0x1F] << 8, 0x3D4);       // CRT controller
    EXPECT_EQ(rec[0x22], 24);                           // rows - 1
    EXPECT_EQ(rec[0x23] | rec[0x24] << 8, 16);          // character height
    EXPECT_EQ(rec[0x27] | rec[0x28] << 8, 16);          // colours
    EXPECT_EQ(rec[0x29], 8);                            // pages
}

TEST_F(VideoBios, RomFontsChangeRowsPagesAndTheStateRecord) {
    struct Case {
        uint16_t ax;
        int rows, height, pages, page_bytes;
    } cases[] = {
        {0x1111, 28, 14, 7, 4608},
        {0x1112, 50, 8, 4, 8192},
        {0x1114, 25, 16, 8, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ax);
        video_init();
        call(c.ax);
        RegImage r = call(0x1130);
        EXPECT_EQ(r.dl(), c.rows - 1);
        EXPECT_EQ(r.cx(), c.height);
        std::vector<uint8_t> rec = state_record();
        EXPECT_EQ(rec[0x22], c.rows - 1);
        EXPECT_EQ(rec[0x23], c.height);
        EXPECT_EQ(rec[0x29], c.pages);
        EXPECT_EQ(rec[0x07] | rec[0x08] << 8, c.page_bytes);
        EXPECT_EQ(video_page_cells(1),
                  reinterpret_cast<volatile uint16_t*>(uintptr_t(text_screen_base + c.page_bytes)));
        EXPECT_EQ(video_page_cells(uint8_t(c.pages)), nullptr);
        EXPECT_TRUE(video_cursor_visible());
    }
}

TEST_F(VideoBios, FontLoadKeepsPageZerosTextAndTheCursorOnScreen) {
    gotoxy(0, 0, 24);
    teletype(0, "bottom");
    gotoxy(1, 0, 0);
    teletype(1, "page one");
    call(0x1112);  // 50 rows: rows 25..49 come blank
    EXPECT_EQ(text(0, 0, 24, 6), "bottom");
    for (int y = 25; y < 50; ++y) ASSERT_EQ(text(0, 0, y, 80), std::string(80, ' ')) << y;
    EXPECT_EQ(text(1, 0, 0, 8), "        ");
    gotoxy(0, 3, 40);
    teletype(0, "\n");  // scrolls nothing yet: 50 rows
    expect_cursor(0, 3, 41);
    call(0x1114);  // back to 25 rows: the cursor comes up to the bottom row
    expect_cursor(0, 3, 24);
    EXPECT_EQ(text(0, 0, 24, 6), "bottom");
}

TEST_F(VideoBios, PagesTheModeLacksAreIgnored) {
    call(0x1112);  // 4 pages
    gotoxy(5, 1, 1);
    expect_cursor(5, 0, 0);
    call(0x0505);
    EXPECT_EQ(video_active_page(), 0);
    teletype(5, "x");  // nowhere to write
    EXPECT_TRUE(seen_text.empty());
}

}  // namespace
}  // namespace kalvo::platform
