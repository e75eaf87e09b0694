// The editor's screen as the keys leave it: the status line's columns and
// colours, the window and its scrolls and page moves, direct video, the
// buffer keys, the buffer list, the help page, the messages, the file
// commands and the ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/editor_pages.h"
#include "editor/editor_screen.h"
#include "editor/key_commands.h"
#include "editor/editor_session.h"
#include "editor/file_save.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"
#include "platform/bios/video_bios.h"
#include "tests/support/editor_screen_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

using OnScreen = EditorScreenFixture;

std::vector<std::string> numbered_lines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Counts n down to zero: 0 gives an empty string, and n must not be negative, as the loop stops
// only at zero.
std::string repeated_down(int n) {
    std::string s;
    while (n--) s += "{Down}";
    return s;
}

// Each row adds its text and then its 80 attribute bytes, so two screens compare equal only if
// characters and colours both agree.
std::string whole_screen() {
    std::string s;
    for (int y = 0; y < 25; ++y) {
        s += screen_row(y);
        for (int x = 0; x < 80; ++x) s += char(screen_attr(x, y));
    }
    return s;
}

// Every screen drawn on the way: the pages, messages and prompts that are
// gone once their command ends. A screen is its 25 rows of text.
struct Seen {
    std::vector<std::string> rows;
    int cursor_x, cursor_y;
};
std::vector<Seen> screens_seen;
// Runs as a video hook, so it also sees screens that appear and vanish within one press(). A
// screen with the same text as the last one replaces it, which keeps one entry per change of text
// and the latest cursor position.
void watch_screen() {
    Seen now{{}, platform::video_cursor(0).x, platform::video_cursor(0).y};
    for (int y = 0; y < 25; ++y) now.rows.push_back(screen_row(y));
    if (screens_seen.empty() || screens_seen.back().rows != now.rows) screens_seen.push_back(now);
    else screens_seen.back() = now;
}
// The fullest screen seen whose row y was text: a page once drawn whole,
// before anything clears it again.
const Seen* seen_with(int y, const std::string& text) {
    // The result points into screens_seen: it holds only until the next screen is recorded or a
    // new WatchedScreen clears the list. Null means that no recorded screen had this row.
    const Seen* best = nullptr;
    size_t best_rows = 0;
    for (const Seen& s : screens_seen) {
        // The whole row is compared, blanks included, so a prompt matches only in exactly the
        // state given: "Goto line ? 1" is not found by asking for "Goto line ? 12A".
        if (s.rows[size_t(y)] != padded(text)) continue;
        size_t drawn = 0;
        for (const std::string& row : s.rows) drawn += row != std::string(80, ' ');
        // With >= the later of two equally full screens wins, so a page drawn again replaces its
        // earlier showing.
        if (!best || drawn >= best_rows) best = &s, best_rows = drawn;
    }
    return best;
}
bool status_line_was(const std::string& text) { return seen_with(0, text) != nullptr; }
// Watches for the length of a scope. The list is global, so only one may live at a time. The
// destructor takes the hook away but leaves the screens, which can still be searched until the
// next watch starts.
struct WatchedScreen {
    WatchedScreen() {
        screens_seen.clear();
        platform::video_set_hooks(nullptr, watch_screen);
    }
    ~WatchedScreen() { platform::video_set_hooks(nullptr, nullptr); }
};

TEST_F(OnScreen, TheStatusLineHasItsColumnsAndColours) {
    open({"abc", "de"});
    // Size counts the stored bytes: "abc" and "de" with CR LF are 5 + 4, and the closing 0x1A byte
    // makes 10.
    EXPECT_EQ(screen_row(0),
              " B1   Line# 1      Col# 1    Lines 2     Size 10     Mode INS  File T.FTH       ");
    EXPECT_EQ(screen_attr(1, 0), 0x70);
    // These are the columns where the modified mark and the values start; the labels between them
    // keep the label colour, as columns 1 and 6 show.
    for (int x : {0, 2, 12, 24, 35, 46, 58, 68}) EXPECT_EQ(screen_attr(x, 0), 0x74) << x;
    EXPECT_EQ(screen_attr(6, 0), 0x70);
    EXPECT_EQ(screen_row(1), padded("abc"));
    EXPECT_EQ(screen_row(2), padded("de"));
    EXPECT_EQ(screen_row(3), padded(""));
    EXPECT_EQ(screen_attr(0, 1), 0x1F);
    EXPECT_EQ(screen_attr(79, 23), 0x1F);
    EXPECT_EQ(screen_row(24), padded(""));
    EXPECT_EQ(screen_attr(0, 24), 0x70);
    press("{Down}{End}x");
    // The mark changes with the first key typed, but Size stays 10: the x is still in the line
    // being edited and reaches the stored text only when the cursor leaves the line.
    EXPECT_EQ(screen_row(0),
              "*B1   Line# 2      Col# 4    Lines 2     Size 10     Mode INS  File T.FTH       ");
    EXPECT_EQ(screen_row(2), padded("dex"));
    press("{Up}");
    EXPECT_EQ(screen_row(0, 41, 11), "Size 11    ") << "the stored line's size";
    // Numbers longer than their fields take more columns.
    buffer(0).line_number = 123456;
    // Drawn directly, without a key, so that no command acts on a line number the text does not
    // have. The record counts from 0, hence 123457 for 123456.
    draw_status_line(0);
    EXPECT_EQ(screen_row(0, 6, 16), "Line# 123457 Col");
    // Back to a line that exists before anything else uses the record.
    buffer(0).line_number = 0;
}

TEST_F(OnScreen, TheColoursComeFromTheirVariablesAtEntry) {
    // The variables must be set before open(), because the editor takes its colours when it is
    // entered.
    variable_cell(var_C_StatusLabels) = 0x20;
    variable_cell(var_C_StatusInfos) = 0x2E;
    variable_cell(var_C_NormalText) = 0x07;
    open({"abc"});
    EXPECT_EQ(screen_attr(1, 0), 0x20);
    EXPECT_EQ(screen_attr(2, 0), 0x2E);
    EXPECT_EQ(screen_attr(0, 1), 0x07);
    EXPECT_EQ(screen_attr(0, 24), 0x20);
}

TEST_F(OnScreen, TheWindowScrollsByOneRowAndMovesByPages) {
    open(numbered_lines(60));
    const BufferRecord& b = buffer(0);
    press(repeated_down(22));
    EXPECT_EQ(b.top_line_number, 0u);
    EXPECT_EQ(platform::video_cursor(0).y, 23);
    press("{Down}");
    EXPECT_EQ(b.top_line_number, 1u) << "below the last row the window scrolls up";
    EXPECT_EQ(screen_row(1), padded("line 1"));
    EXPECT_EQ(screen_row(23), padded("line 23"));
    EXPECT_EQ(screen_attr(0, 23), 0x1F);
    EXPECT_EQ(platform::video_cursor(0).y, 23);
    EXPECT_EQ(screen_row(24), padded("")) << "the message row untouched";
    press("{^PgUp}");
    EXPECT_EQ(b.line_number, 1u);
    press("{Up}");
    EXPECT_EQ(b.top_line_number, 0u);
    EXPECT_EQ(screen_row(1), padded("line 0"));
    EXPECT_EQ(screen_row(2), padded("line 1"));
    // Ctrl+Up and Ctrl+Down scroll with the cursor on its row.
    press("{Down}{Down}{^Up}");
    EXPECT_EQ(b.top_line_number, 1u);
    EXPECT_EQ(b.line_number, 3u);
    EXPECT_EQ(platform::video_cursor(0).y, 3);
    EXPECT_EQ(screen_row(23), padded("line 23"));
    press("{^Down}");
    EXPECT_EQ(b.top_line_number, 0u);
    EXPECT_EQ(b.line_number, 2u);
    EXPECT_EQ(screen_row(1), padded("line 0"));
    press("{^Down}");
    EXPECT_EQ(b.line_number, 2u) << "nothing with the first line on top";
    // Pages of H-2 lines, the column kept.
    press("{Right}{PgDn}");
    EXPECT_EQ(b.top_line_number, 23u);
    EXPECT_EQ(b.line_number, 25u);
    EXPECT_EQ(b.column, 1u);
    EXPECT_EQ(screen_row(1), padded("line 23"));
    press("{PgDn}{PgDn}");
    EXPECT_EQ(b.line_number, 59u) << "the end reached on the way: end of text";
    EXPECT_EQ(b.top_line_number, 59u - 22u);
    EXPECT_EQ(b.column, 7u);
    EXPECT_EQ(screen_row(23), padded("line 59"));
    press("{PgUp}");
    EXPECT_EQ(b.top_line_number, 14u);
    EXPECT_EQ(b.line_number, 36u);
    press("{PgUp}");
    EXPECT_EQ(b.line_number, 0u) << "the first line reached: the beginning of the text";
    EXPECT_EQ(b.column, 0u);
    press("{^PgDn}");
    EXPECT_EQ(b.line_number, 22u);
    EXPECT_EQ(platform::video_cursor(0).y, 23);
    press("{^End}");
    EXPECT_EQ(b.line_number, 59u);
    EXPECT_EQ(b.top_line_number, 37u);
    press("{^Home}");
    EXPECT_EQ(b.top_line_number, 0u);
    EXPECT_EQ(screen_row(1), padded("line 0"));
    EXPECT_EQ(screen_row(0, 6, 12), "Line# 1     ");
}

TEST_F(OnScreen, GotoPlacesTheWindowAboveTheLine) {
    open(numbered_lines(60));
    const BufferRecord& b = buffer(0);
    press("{@Enter}41\r");
    EXPECT_EQ(b.line_number, 40u);
    EXPECT_EQ(b.top_line_number, 30u);
    EXPECT_EQ(screen_row(1), padded("line 30"));
    EXPECT_EQ(platform::video_cursor(0).y, 11);
    variable_cell(var_LinePosAdjust) = 5;
    press("{@Enter}41\r");
    EXPECT_EQ(b.top_line_number, 35u);
    variable_cell(var_LinePosAdjust) = 16;
    press("{@Enter}41\r");
    EXPECT_EQ(b.top_line_number, 30u) << "outside 5..15 counts as 10";
    press("{@Enter}3\r");
    EXPECT_EQ(b.top_line_number, 0u);
}

TEST_F(OnScreen, EntryGoesToTheLineAndColumnSetBefore) {
    put("T.FTH", text_of_lines(numbered_lines(60)));
    ASSERT_EQ(load_file("T", false), LoadResult::loaded);
    // Set in the record between loading and entering: the editor starts from the record's line and
    // column and places the window as Goto does, 44 - 10 = 34.
    buffer(0).line_number = 44;
    buffer(0).column = 3;
    enter();
    EXPECT_EQ(buffer(0).top_line_number, 34u);
    EXPECT_EQ(screen_row(11), padded("line 44"));
    EXPECT_EQ(platform::video_cursor(0).x, 3);
    EXPECT_EQ(platform::video_cursor(0).y, 11);
    press("x");
    EXPECT_EQ(screen_row(11), padded("linxe 44"));
}

TEST_F(OnScreen, MessagesAndPromptsOnTheStatusLine) {
    open({"a", "b"});
    WatchedScreen watch;
    // The letter is accepted at the prompt and shown in upper case; the number is refused only at
    // Enter. The message then waits for the Escape that ends the string.
    press("{@Enter}12a\r\x1B");
    EXPECT_TRUE(status_line_was("Goto line ? 12A"));
    EXPECT_TRUE(status_line_was("Invalid number. Press ESC to continue "));
    EXPECT_EQ(screen_row(0, 0, 5), " B1  ") << "the status line drawn again";
    press("{^n}\x1B");
    EXPECT_TRUE(status_line_was("This function is not still implemented... Press ESC "));
    press("{^r}\x1B");
    EXPECT_TRUE(status_line_was("This function is not still implemented... Press ESC "))
        << "what is not built yet says so";
    EXPECT_EQ(screen_row(0, 0, 5), " B1  ");
    EXPECT_FALSE(buffer(0).modified);
}

TEST_F(OnScreen, DirectVideoDrawsTheSameScreen) {
    const std::string keys = "{Down}xyz{@Ins}ab{Tab}{Del}{s-Enter}q{^End}{Up}{@Del}{Ins}zz";
    std::vector<std::string> lines = numbered_lines(40);
    open(lines);
    press(keys + repeated_down(30));
    std::string through_bios = whole_screen();
    std::string text_bios = text();
    platform::CursorPos cursor = platform::video_cursor(0);
    leave();
    // The keys end in overwrite mode, and that state outlives the session. Without this the second
    // run would start in the other mode and leave a different text.
    editor_state.insert_mode = flag_on;
    variable_cell(var_DirectVideo) = -1;
    open(lines);
    press(keys + repeated_down(30));
    EXPECT_EQ(whole_screen(), through_bios);
    EXPECT_EQ(text(), text_bios);
    EXPECT_EQ(platform::video_cursor(0).x, cursor.x);
    EXPECT_EQ(platform::video_cursor(0).y, cursor.y);
    variable_cell(var_DirectVideo) = 0;
}

TEST_F(OnScreen, TheBufferKeysSelectTheirBuffers) {
    open({"first"});
    press("{Right}x{F2}");
    EXPECT_EQ(editor_state.current, 1);
    EXPECT_EQ(text_of(0), "fxirst\r\n\x1A") << "the line stored on the way";
    EXPECT_EQ(screen_row(0, 0, 4), " B2 ");
    EXPECT_EQ(screen_row(1), padded(""));
    press("second");
    // The function keys form four rows of ten: plain from 0, Shift from 10, Ctrl from 20, Alt from
    // 30, so Ctrl+F5 is 20 + 4 = 24. F2 comes last because the checks after the loop need buffer 2
    // on the screen.
    const std::pair<const char*, int> keys[] = {{"{s-F1}", 10}, {"{^F1}", 20}, {"{@F10}", 39}, {"{F10}", 9},
                                                {"{s-F10}", 19}, {"{^F5}", 24}, {"{@F1}", 30}, {"{F2}", 1}};
    for (auto [key, k] : keys) {
        press(key);
        EXPECT_EQ(editor_state.current, k) << key;
        EXPECT_EQ(screen_row(0, 2, 2), padded(std::to_string(k + 1), 2)) << key;
    }
    EXPECT_EQ(screen_row(1), padded("second"));
    EXPECT_EQ(platform::video_cursor(0).x, 6);
    press("{F1}");
    EXPECT_EQ(screen_row(1), padded("fxirst"));
    EXPECT_EQ(platform::video_cursor(0).x, 2) << "each buffer keeps its cursor";
}

// A row of the buffer list: the swap mark, the number, the key, the file,
// the size and the modified mark at their columns.
std::string list_row(char swapped, int k, const std::string& key, const std::string& file, uint32_t size,
                     char modified) {
    // The parts add up to the full 80 columns only if key has exactly 8 characters, so callers
    // pass it with its blanks.
    std::string row = std::string(1, swapped) + " " + padded(std::to_string(k), 2) + "   " + key +
                      padded(file, 55) + padded(std::to_string(size), 8) + modified + " ";
    return row;
}

TEST_F(OnScreen, TheBufferListShowsEveryBufferAndSelectsNothing) {
    open({"abc"});
    WatchedScreen watch;
    press("x{F3}{^e}{PgDn}{PgUp}q\x1B");
    // Size 7 is "xabc", CR LF and the 0x1A byte. An empty buffer still holds one empty line and
    // that byte, which gives the 3 of the other rows.
    const Seen* first = seen_with(3, list_row(' ', 1, "     F1 ", "T.FTH", 7, '*'));
    ASSERT_NE(first, nullptr);
    const std::vector<std::string>& r = first->rows;
    EXPECT_EQ(r[0], std::string(80, '-'));
    EXPECT_EQ(r[1], "Buffer Key     File                                                   Size   Alt");
    EXPECT_EQ(r[2], std::string(80, '-'));
    EXPECT_EQ(r[4], list_row(' ', 2, "     F2 ", "", 3, ' '));
    EXPECT_EQ(r[12], list_row(' ', 10, "    F10 ", "", 3, ' '));
    EXPECT_EQ(r[13], list_row(' ', 11, "Shft F1 ", "", 3, ' '));
    EXPECT_EQ(r[20], list_row(' ', 18, "Shft F8 ", "", 3, ' '));
    EXPECT_EQ(r[21], std::string(80, '-'));
    EXPECT_EQ(r[22], "<ESC> to abort  <PgUp> for previous page (if any)  <PgDn> for next page (if any)");
    EXPECT_EQ(r[23], std::string(78, '-') + "> ");
    // The share is cut to a whole number: 640 of 65536 is a little under 1 percent and shows as 0.
    EXPECT_EQ(r[24], padded("Memory used: 640     / 65536   (0      %)"));
    const Seen* last = seen_with(20, list_row(' ', 40, " Alt F10", "", 3, ' '));
    ASSERT_NE(last, nullptr) << "PgDn: the page that ends with buffer 40";
    // A page has 18 entries, in rows 3 to 20. The last one is kept full, so it runs from 23 to 40
    // and overlaps no fixed multiple of 18.
    EXPECT_EQ(last->rows[3], list_row(' ', 23, "Ctrl F3 ", "", 3, ' '));
    EXPECT_EQ(editor_state.current, 2);
    EXPECT_EQ(screen_row(0, 0, 4), " B3 ");
    EXPECT_EQ(screen_row(1), padded(""));
    EXPECT_FALSE(buffer(2).modified) << "keys in the list are not typed";
}

TEST_F(OnScreen, TheHelpPageIsCentredAndGoesAwayWithEscape) {
    open({"abc"});
    {
        WatchedScreen watch;
        press("{Pad5}x\x1B");
        ASSERT_FALSE(screens_seen.empty());
        const Seen* page = nullptr;
        // A page is known by the double-line corner 0xC9 at the left of row 1. The loop does not
        // stop at the first match, so the latest recording of the page is the one examined. The
        // cast is needed because a signed char would make 0xC9 negative.
        for (const Seen& s : screens_seen)
            if (uint8_t(s.rows[1][0]) == 0xC9) page = &s;
        ASSERT_NE(page, nullptr);
        const std::vector<std::string>& r = page->rows;
        EXPECT_EQ(uint8_t(r[23][79]), 0xBC);
        EXPECT_NE(r[2].find("QUILLET"), std::string::npos);
        EXPECT_NE(r[2].find("(Kalvo integrated source editor)"), std::string::npos);
        EXPECT_NE(r[23].find(" Press ESC "), std::string::npos);
        std::string all;
        for (int y = 1; y <= 23; ++y) all += r[size_t(y)] + "\n";
        for (const char* text : {"Prev/Next char", "Del char under curs", "Save, Quit, Load", "Goto marked line",
                                 "Cut line to scrap", "Toggle ins/ovr", "Select buffer #", "^ means Ctrl"})
            EXPECT_NE(all.find(text), std::string::npos) << text;
        // The marks show as colours, never as themselves.
        EXPECT_EQ(all.find_first_of("{}[]"), std::string::npos) << all;
        // In the screen's character set 0x1B and 0x1A are the left and right arrows; here they are
        // cells of the page, not control codes.
        EXPECT_NE(all.find("\x1B/\x1A"), std::string::npos) << "the arrows";
    }
    EXPECT_EQ(screen_row(1), padded("abc"));
    EXPECT_FALSE(buffer(0).modified);
    // The colours of a row as drawn.
    char chars[help_columns];
    uint8_t attrs[help_columns];
    help_row(5, chars, attrs);
    // The array has no room for a closing zero, so the length must be given.
    std::string row(chars, help_columns);
    size_t key = row.find("PgUp/PgDn");
    ASSERT_NE(key, std::string::npos) << row;
    EXPECT_EQ(attrs[key], 0x7E);
    // "PgUp/PgDn" is 9 characters long, so key + 10 lies just past it, where the plain text colour
    // is back.
    EXPECT_EQ(attrs[key + 10], 0x70);
    size_t ctrl = row.find("^PgUp");
    ASSERT_NE(ctrl, std::string::npos) << row;
    EXPECT_EQ(attrs[ctrl], 0x74);
}

TEST_F(OnScreen, TheFileCommandsAndTheWaysOut) {
    open({"abc"});
    press("{End}d{^s}");
    EXPECT_EQ(content("T.FTH"), "abcd\r\n");
    EXPECT_EQ(screen_row(0, 0, 1), " ");
    // Ctrl+L asks for the name, and the text loaded is shown.
    put("OTHER.FTH", "other\r\n");
    press("{F2}{^l}other\r");
    EXPECT_EQ(screen_row(1), padded("other"));
    EXPECT_EQ(screen_row(0, 68, 12), "OTHER.FTH   ");
    // An unnamed modified buffer: Ctrl+Q asks for a name, Escape stays.
    press("{F3}new{^q}\x1B");
    // Zero means that the editor goes on: Escape at the name prompt cancels the leaving as well as
    // the save.
    EXPECT_EQ(editor_exit_code(), 0);
    EXPECT_EQ(screen_row(0, 0, 4), "*B3 ");
    press("{^q}NEW\r");
    EXPECT_EQ(editor_exit_code(), exit_leave);
    EXPECT_EQ(content("NEW.FTH"), "new\r\n");
    // The exit code is already set, so a new session is needed to try the other way out. By now
    // the three buffers used are saved or freshly loaded, and Ctrl+X has no name to ask for.
    leave();
    enter();
    press("{^x}");
    EXPECT_EQ(editor_exit_code(), exit_leave_and_load);
}

TEST_F(OnScreen, LeavingSetsTheModeFoundAtEntry) {
    open({"abc"});
    EXPECT_EQ(sys.EditorActive, flag_on);
    leave();
    EXPECT_EQ(sys.EditorActive, 0);
    EXPECT_EQ(screen_row(0), padded(""));
    EXPECT_EQ(screen_attr(0, 0), 0x07) << "the mode set again, the screen cleared";
    EXPECT_EQ(platform::video_geometry().mode, 3);
}

TEST_F(OnScreen, ABufferLeftInItsTempFileCannotBeEdited) {
    open({"abc"});
    buffer(1).resident = 0;  // as after a swap-in that found no room
    buffer(1).saved_size = 3;
    // Selected through the state and not with F2, so that the forced record is shown without the
    // key's own handling of the buffer.
    editor_state.current = 1;
    draw_editor_screen();
    press("xyz{@Ins}{Del}\r");
    EXPECT_FALSE(buffer(1).modified);
    EXPECT_EQ(buffer(1).line_count, 1u);
    EXPECT_EQ(screen_row(1), padded(""));
    // Only the flag was changed and the text never left memory, so the flag is put back before F1
    // moves away from this buffer.
    buffer(1).resident = flag_on;
    press("{F1}");
    EXPECT_EQ(editor_state.current, 0);
    EXPECT_EQ(text(), "abc\r\n");
}

}  // namespace
