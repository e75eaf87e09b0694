// The editor's key commands typed through the keyboard: what each does to
// the text, the cursor and the modified flag, checked on the buffer and on
// the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/editor_session.h"
#include "kernel/builtin_variables.h"
#include "tests/support/editor_screen_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

using KeyCommands = EditorScreenFixture;

// n counts down to 0, so it must not be negative; 0 gives an empty string.
std::string repeated(const std::string& key, int n) {
    std::string s;
    while (n--) s += key;
    return s;
}

// One case, run on a text opened for it. line and column count from 0, and modified is an
// expectation of its own, not whether the text changed: Escape leaves the text alone and still
// sets it.
struct KeyCase {
    const char* what;
    std::vector<std::string> lines;
    std::string keys;
    std::vector<std::string> after;  // empty: the lines unchanged
    uint32_t line, column;
    bool modified;
};

// Lines at the lengths where inserting changes: refused at 79 and 130, taken at 100, while 78
// leaves room to reach column 79. They stand above key_cases because objects in one file are
// initialised in the order written, and the table copies them.
const std::string a79(79, 'a'), a78(78, 'a'), a130(130, 'a'), a100(100, 'a');

// A case that presses {Ins} presses it again at the end, since insert mode outlives a session and
// the next case counts on it. In "overwrite sticks at column 79", End goes to column 78, x lands
// there, y at 79 and z over y, as the cursor can go no further: 78 a's, then xz. Goto takes line
// numbers from 1, while the cases expect them from 0.
const KeyCase key_cases[] = {
    {"Left and Right; Left at column 0 does nothing", {"abc"}, "{Left}{Right}{Right}{Right}{Left}", {}, 0, 2, false},
    {"Right stops at column 79, past the line's end", {"abc"}, repeated("{Right}", 85), {}, 0, 79, false},
    {"the keypad's arrow is the grey one", {"abc"}, "{PadRight}{PadRight}{PadLeft}", {}, 0, 1, false},
    {"typing inserts", {"abc"}, "{Right}xy", {"axybc"}, 0, 3, true},
    {"typing past the line's end", {"ab"}, "{Right}{Right}{Right}{Right}x", {"ab  x"}, 0, 5, true},
    {"overwrite replaces", {"abc"}, "{Ins}XY{Ins}", {"XYc"}, 0, 2, true},
    {"insert refused when the line holds 79", {a79}, "{End}b{Home}c", {}, 0, 0, true},
    {"overwrite sticks at column 79", {a78}, "{Ins}{End}xyz{Ins}", {a78 + "xz"}, 0, 79, true},
    {"insert refused at 130 characters", {a130}, "{Home}b", {}, 0, 0, true},
    {"a line longer than the screen takes more", {a100}, "{Home}b", {"b" + a100}, 0, 1, true},
    {"Tab from column 0: three blanks", {""}, "{Tab}x", {"   x"}, 0, 4, true},
    {"Tab from column 3: four blanks", {"abc"}, "{End}{Tab}x", {"abc    x"}, 0, 8, true},
    {"Tab from column 5 to 7", {"abcde"}, "{End}{Tab}x", {"abcde  x"}, 0, 8, true},
    {"Del removes at the cursor", {"abc"}, "{Del}", {"bc"}, 0, 0, true},
    {"Del past the end never joins lines", {"ab", "cd"}, "{End}{Del}", {}, 0, 2, true},
    {"Backspace", {"abc"}, "{End}\b", {"ab"}, 0, 2, true},
    {"Backspace at column 0 does nothing", {"ab", "cd"}, "{Down}\b", {}, 1, 0, false},
    {"Ctrl+Ins blanks to the end", {"abc def"}, "{Right}{^Ins}", {"a"}, 0, 1, true},
    {"Ctrl+Del takes the word and its blanks", {"abc  def"}, "{^Del}", {"def"}, 0, 0, true},
    {"Ctrl+Del on a blank takes the blanks", {"ab  cd"}, "{Right}{Right}{^Del}", {"abcd"}, 0, 2, true},
    {"Ctrl+Del at the end does nothing", {"ab"}, "{End}{^Del}", {}, 0, 2, false},
    {"Ctrl+Right to the next word", {"abc  def ghi"}, "{^Right}", {}, 0, 5, false},
    {"Ctrl+Right twice", {"abc  def ghi"}, "{^Right}{^Right}", {}, 0, 9, false},
    {"Ctrl+Right at the end is Enter", {"abc", "d"}, "{End}{^Right}", {}, 1, 0, false},
    {"Ctrl+Left to the word's start", {"abc  def"}, "{End}{^Left}", {}, 0, 5, false},
    {"Ctrl+Left over blanks", {"abc  def"}, "{End}{^Left}{^Left}", {}, 0, 0, false},
    {"Ctrl+Left at column 0: end of the line above", {"abc", "de"}, "{Down}{^Left}", {}, 0, 3, false},
    {"Ctrl+Left at the very start does nothing", {"abc"}, "{^Left}", {}, 0, 0, false},
    {"Home and End", {"  abc"}, "{End}", {}, 0, 5, false},
    {"End then Home", {"  abc"}, "{End}{Home}", {}, 0, 0, false},
    {"Enter never splits a line", {"abc", "def"}, "{Right}\r", {}, 1, 0, false},
    {"Enter on the last line appends one", {"abc", "def"}, "\r\r", {"abc", "def", ""}, 2, 0, true},
    {"Up and Down keep the column", {"abcdef", "ab", "abcdef"}, "{End}{Down}{Down}", {}, 2, 6, false},
    {"Up on the first line does nothing", {"ab", "cd"}, "{Right}{Up}", {}, 0, 1, false},
    {"Down on the last line does nothing", {"ab", "cd"}, "{Down}{Down}{PadDown}", {}, 1, 0, false},
    {"Shift+Up moves as Up", {"ab", "cd"}, "{Down}{s-Up}", {}, 0, 0, false},
    {"Alt+Del removes the line", {"a", "b", "c"}, "{Right}{@Del}", {"b", "c"}, 0, 0, true},
    {"Alt+Del on the last line does nothing", {"a", "b", "c"}, "{^End}{@Del}", {}, 2, 1, false},
    {"Alt+Del on a one-line text does nothing", {"x"}, "{@Del}", {}, 0, 0, false},
    {"Alt+Ins puts an empty line above", {"a", "b"}, "{Down}{Right}{@Ins}", {"a", "", "b"}, 1, 0, true},
    {"Alt+Ins keeps the typed line", {"a"}, "xy{@Ins}", {"", "xya"}, 0, 0, true},
    {"Escape marks the buffer modified, nothing else", {"a"}, "\x1B", {}, 0, 0, true},
    {"an unbound Alt key types nothing", {"a"}, "{@a}", {}, 0, 0, true},
    {"Shift+Enter goes to the comment field", {"a"}, "{s-Enter}", {}, 0, 63, false},
    {"Ctrl+Home", {"ab", "cd", "ef"}, "{Down}{Down}{Right}{^Home}", {}, 0, 0, false},
    {"Ctrl+End: the last line's end", {"ab", "cd", "efg"}, "{^End}", {}, 2, 3, false},
    {"Goto line 3", {"1", "2", "3", "4"}, "{@Enter}3\r", {}, 2, 0, false},
    {"Goto line 1", {"1", "2", "3", "4"}, "{Down}{Down}{@Enter}1\r", {}, 0, 0, false},
    {"Goto line 0: the end of the text", {"1", "2", "3", "45"}, "{@Enter}0\r", {}, 3, 2, false},
    {"Goto past the last line: the end", {"1", "2", "3", "45"}, "{@Enter}99\r", {}, 3, 2, false},
    {"Goto 12a: Invalid number.", {"1", "2", "3"}, "{Down}{@Enter}12a\r\x1B", {}, 1, 0, false},
    {"Goto escaped", {"1", "2", "3"}, "{@Enter}2\x1B", {}, 0, 0, false},
    {"Ctrl+B: not implemented, keys but Escape ignored", {"a"}, "{^b}xy\x1B", {}, 0, 0, false},
    {"Alt+Up: not implemented", {"a", "b"}, "{@Up}x\x1B", {}, 0, 0, false},
    {"Ctrl+PgDn past a short text: end of text", {"a", "bc"}, "{^PgDn}", {}, 1, 2, false},
    {"Ctrl+PgUp: the window's top line", {"a", "bc"}, "{Down}{Right}{^PgUp}", {}, 0, 1, false},
    {"PgDn in a short text: end of text", {"a", "bc"}, "{PgDn}", {}, 1, 2, false},
    {"PgUp near the top: beginning of text", {"a", "bc"}, "{Down}{Right}{PgUp}", {}, 0, 0, false},
};

TEST_F(KeyCommands, EachCommandOnTheTextAndTheCursor) {
    for (const KeyCase& c : key_cases) {
        open(c.lines);
        press(c.keys);
        const BufferRecord& b = buffer(0);
        EXPECT_EQ(text(), text_of_lines(c.after.empty() ? c.lines : c.after)) << c.what;
        EXPECT_EQ(b.line_number, c.line) << c.what;
        EXPECT_EQ(b.column, c.column) << c.what;
        EXPECT_EQ(b.modified == flag_on, c.modified) << c.what;
        EXPECT_EQ(b.line_count, uint32_t((c.after.empty() ? c.lines : c.after).size())) << c.what;
        // The size counts the end mark after the text, hence one more than its bytes.
        EXPECT_EQ(b.size, text().size() + 1) << c.what;
        // The screen agrees: the cursor where the record says, the current
        // row showing the line.
        platform::CursorPos cursor = platform::video_cursor(0);
        EXPECT_EQ(cursor.x, c.column) << c.what;
        EXPECT_EQ(cursor.y, c.line - b.top_line_number + 1) << c.what;
        // The cursor's row must show the line buffer's first 80 characters; a line longer than the
        // screen is compared only so far.
        EXPECT_EQ(screen_row(int(cursor.y)), padded(std::string(editor_state.line_buffer, 80))) << c.what;
        // A key left waiting means the case ended before its keys did, and the checks above saw
        // the editor too early.
        EXPECT_FALSE(key_available()) << c.what;
    }
}

TEST_F(KeyCommands, TheCommentFieldComesFromItsVariable) {
    // Each pair is the variable's value and the column reached. 40 and 72 are still accepted; 39
    // and 73 lie just outside and give column 63, the one the key table expects without a setting.
    const std::pair<int32_t, uint32_t> settings[] = {{50, 50}, {40, 40}, {72, 72}, {39, 63}, {73, 63}};
    for (auto [value, column] : settings) {
        variable_cell(var_CommentField) = value;
        open({"a"});
        press("{s-Enter}");
        EXPECT_EQ(buffer(0).column, column) << value;
    }
}

TEST_F(KeyCommands, InsertModeShowsOnTheStatusLineAndStays) {
    open({"abc"});
    EXPECT_EQ(screen_row(0, 58, 3), "INS");
    press("{Ins}");
    EXPECT_EQ(screen_row(0, 58, 3), "OVR");
    EXPECT_EQ(screen_attr(58, 0), 0x74);
    leave();
    enter();
    EXPECT_EQ(screen_row(0, 58, 3), "OVR") << "insert mode lives from one session to the next";
    // Puts insert mode back, since the mode outlives this session.
    press("{Ins}");
}

TEST_F(KeyCommands, LineMarksFollowDeletedAndInsertedLines) {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back("line " + std::to_string(i));
    open(lines);
    press("{@Enter}11\r{Right}{Right}{F11}{@Enter}21\r{s-F11}");
    // Going to the top first means that F12 has to move both line and column.
    press("{^Home}{F12}");
    EXPECT_EQ(buffer(0).line_number, 10u);
    EXPECT_EQ(buffer(0).column, 2u);
    press("{s-F12}");
    EXPECT_EQ(buffer(0).line_number, 20u);
    EXPECT_EQ(buffer(0).column, 0u);
    // Deleting line 5 (shown as 6) moves both up by one.
    press("{@Enter}6\r{@Del}");
    EXPECT_EQ(buffer(0).mark_lines[0], 9u);
    EXPECT_EQ(buffer(0).mark_lines[1], 19u);
    press("{F12}");
    EXPECT_EQ(buffer(0).line_number, 9u);
    // The line's number fell to 9, but the mark still leads to the same text. The cursor's y gives
    // the screen row to read.
    EXPECT_EQ(screen_row(int(platform::video_cursor(0).y), 0, 7), "line 10");
    // Inserting above moves them down; an unset mark goes nowhere.
    press("{^Home}{@Ins}{F12}");
    // The mark's 9 becomes 10, as the new empty line takes number 0.
    EXPECT_EQ(buffer(0).line_number, 10u);
    press("{^Home}{^F12}");
    EXPECT_EQ(buffer(0).line_number, 0u);
    EXPECT_EQ(buffer(0).mark_lines[2], none);
}

TEST_F(KeyCommands, ShiftDownWithShiftHeldSelectsLines) {
    open({"a", "b", "c", "d", "e", "f"});
    press("{Shift}{Down}{Down}");
    // Shift is let go in a press of its own, after the Downs were taken; a Down handled with Shift
    // already up would only move.
    press("{/Shift}");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.selection_start, b.text);
    // Each line is a letter with CR LF, 3 bytes, so two lines end at offset 6. The end is the
    // start of the first line not selected.
    EXPECT_EQ(b.selection_end, b.text + 6);
    EXPECT_EQ(b.line_number, 2u);
    EXPECT_EQ(screen_attr(0, 1), 0x71);
    EXPECT_EQ(screen_attr(0, 2), 0x71);
    EXPECT_EQ(screen_attr(0, 3), 0x1F);
    EXPECT_FALSE(b.modified);
    // Away and back: a new selection of one line.
    press("{Down}{Shift}{Down}");
    press("{/Shift}");
    EXPECT_EQ(b.selection_start, b.text + 9);
    EXPECT_EQ(b.selection_end, b.text + 12);
    EXPECT_EQ(screen_attr(0, 1), 0x1F) << "the old selection drawn in the normal colour again";
    EXPECT_EQ(screen_attr(0, 4), 0x71);
    // Extended to the line before the last, which cannot be selected.
    press("{Shift}{Down}{Down}");
    press("{/Shift}");
    EXPECT_EQ(b.selection_end, b.text + 15);
    EXPECT_EQ(b.line_number, 5u);
    EXPECT_EQ(screen_attr(0, 5), 0x71);
    EXPECT_EQ(screen_attr(0, 6), 0x1F);
    // A typed key clears the selection.
    press("x");
    EXPECT_EQ(b.selection_start, none);
    EXPECT_EQ(screen_attr(0, 4), 0x1F);
    // The cursor was at column 0 of the last line, so x goes in front of f.
    EXPECT_EQ(text(), text_of_lines({"a", "b", "c", "d", "e", "xf"}));
    // Shift pressed and let go around the key: only a move.
    press("{^Home}{s-Down}");
    EXPECT_EQ(b.selection_start, none);
    EXPECT_EQ(b.line_number, 1u);
}

}  // namespace
