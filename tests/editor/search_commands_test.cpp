// Find (Ctrl+F), last find (Ctrl+A) and the macro prompt (Ctrl+C) typed
// through the keyboard: where the cursor goes, what the status line and the
// message row show while the dialogs wait and after them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard_driver.h"
#include "editor/buffer_records.h"
#include "editor/editor_screen.h"
#include "editor/editor_session.h"
#include "kernel/builtin_variables.h"
#include "platform/bios/video_bios.h"
#include "platform/frontends/host_keyboard.h"
#include "tests/support/editor_screen_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

// The last of the 25 rows. Row 0 holds the status line, so the text window has rows 1 to 23.
constexpr int message_row = 24;
// F10 pressed (no release): the key after the typed ones, never handed to
// the editor.
constexpr uint8_t f10_make = 0x44;
// What key_wait returns for f10_make; press_queued stops its loop at this code.
constexpr uint16_t f10_code = 0x0144;

class SearchCommands : public EditorScreenFixture {
public:
    // The keys wait at the host's side and reach the driver one at a time
    // as the editor waits for them, so that a dialog takes as many as it
    // reads; the main loop gets the rest up to the closing F10.
    void press_queued(const std::string& keys) {
        // The strokes and the closing F10 go out as one run of scan codes. A test's keys must
        // close the dialogs they open: a dialog still waiting would read the F10 itself, and the
        // loop below would not see it.
        Bytes all;
        for (const Bytes& s : strokes(keys)) all.insert(all.end(), s.begin(), s.end());
        all.push_back(f10_make);
        // The join means that the injecting call has returned before the first key is awaited, so
        // the loop cannot run ahead of the keys.
        std::thread([&] { platform::kbd_inject_scan_codes(all.data(), int(all.size())); }).join();
        // editor_key may open a dialog, which then reads the following keys itself before it
        // returns. In "{^f}dup\r" the loop hands over the Ctrl+F, and the next code it sees is the
        // F10.
        for (uint16_t code; (code = key_wait()) != f10_code;) editor_key(code);
    }
    // Pattern and switches live in the global editor_state and outlast a dialog. Without this a
    // case that turns case sensitivity on would change the next one, and Ctrl+A would find a
    // pattern where the case expects none.
    static void forget_search() {
        std::memset(editor_state.search_pattern, 0, sizeof editor_state.search_pattern);
        editor_state.search_word = editor_state.search_case = editor_state.search_all = 0;
    }
};

// One byte per column, so that the colours of a row can be kept and compared as a string. The
// bytes are cast back to uint8_t before they are compared with attribute numbers.
std::string attrs_of_row(int y) {
    std::string s;
    for (int x = 0; x < 80; ++x) s += char(screen_attr(x, y));
    return s;
}

// The status line and the message row after every change of the screen,
// each different state once.
struct Shown {
    std::string status, message, message_attrs;
    int cursor_x, cursor_y;
    // Compares the cursor too, so a cursor move alone counts as a new state.
    bool operator==(const Shown&) const = default;
};
// Global because record_shown, called as a hook, takes no argument that could carry it.
std::vector<Shown> shown;
void record_shown() {
    platform::CursorPos c = platform::video_cursor(0);
    Shown now{screen_row(0), screen_row(message_row), attrs_of_row(message_row), c.x, c.y};
    // Compared with the last state alone: a state that comes back after a different one is
    // recorded again.
    if (shown.empty() || !(shown.back() == now)) shown.push_back(now);
}
// Records for as long as it lives. Declared after open, it leaves the drawing of the editor's
// first screen out of the record, and its destructor unhooks the recorder even when an ASSERT ends
// the test early.
struct ShownWatch {
    ShownWatch() {
        shown.clear();
        platform::video_set_hooks(nullptr, record_shown);
    }
    ~ShownWatch() { platform::video_set_hooks(nullptr, nullptr); }
};
// Text and cursor must match in the same recorded state, with the cursor on the status line. The
// screen after a dialog cannot tell this, since the editor has drawn its own line again.
bool status_shown(const std::string& text, int cursor_x) {
    for (const Shown& s : shown)
        if (s.status == padded(text) && s.cursor_x == cursor_x && s.cursor_y == 0) return true;
    return false;
}
// The pointer leads into the shown vector, so it holds until the next state is recorded or the
// vector is cleared.
const Shown* message_shown(const std::string& text) {
    for (const Shown& s : shown)
        if (s.message == padded(text)) return &s;
    return nullptr;
}

// Line and column count from 0, as in the buffer record; the status line shows them from 1.
struct SearchCase {
    const char* what;
    std::vector<std::string> lines;
    std::string keys;
    uint32_t line, column;
};

// They stand before search_cases because its entries are built from them, in order of definition,
// when the program starts. After 79 dashes a match begins in the screen's last column, after 85
// beyond it.
const std::string a60(60, 'a'), dashes79(79, '-'), dashes85(85, '-');

// Some entries decide by a detail. In "dup dup" two Ctrl+A go from column 0 to 4 and then to 5,
// where the next search began and found nothing. "dux", two Backspaces and "up" leave "dup". The
// "b" typed after 60 letters must be dropped, or the line of 60 would not match. With 85 dashes
// the cursor stops at 79 although the match is at 85, and the next Ctrl+A must still get past it.
const SearchCase search_cases[] = {
    {"dup finds DUP", {"x DUP"}, "{^f}dup\r", 0, 2},
    {"dup finds Dup", {"x", "Dup"}, "{^f}dup\r", 1, 0},
    {"dup finds dup", {"x", "y", "a dup"}, "{^f}dup\r", 2, 2},
    {"DUP finds dup: the pattern's letters are compared as capitals too", {"x dup"}, "{^f}DUP\r", 0, 2},
    {"case sensitive: dup passes DUP and Dup", {"DUP Dup", "x dup"}, "{^f}{^c}dup\r", 1, 2},
    {"case sensitive: Dup finds only Dup", {"DUP dup", "x Dup"}, "{^f}{^c}Dup\r", 1, 2},
    {"case sensitive toggled twice is off", {"x DUP"}, "{^f}{^c}{^c}dup\r", 0, 2},
    {"word search and all buffers change nothing", {"xdupy"}, "{^f}{^w}{^a}dup\r", 0, 1},
    {"the match under the cursor is found", {"dup", "dup"}, "{^f}dup\r", 0, 0},
    {"Ctrl+A goes on to the next line's", {"dup", "dup"}, "{^f}dup\r{^a}", 1, 0},
    {"Ctrl+A goes on within the line", {"dup dup"}, "{^f}dup\r{^a}", 0, 4},
    {"Ctrl+A past the last match: one column right, nothing found", {"dup dup"}, "{^f}dup\r{^a}{^a}", 0, 5},
    {"the search starts at the cursor's column", {"dup dup"}, "{Right}{^f}dup\r", 0, 4},
    {"from past the line's end: the next line", {"ab dup", "dup"}, "{End}{Right}{^f}dup\r", 1, 0},
    {"no match across a line end", {"x", "ab", "cd"}, "{^f}bc\r", 0, 0},
    {"a blank ending the pattern does not match the line's end", {"x", "ab"}, "{^f}ab \r", 0, 0},
    {"nothing after the last line: the cursor stays", {"dup", "x", "yz"}, "{^End}{^f}dup\r", 2, 2},
    {"Escape keeps the old pattern", {"dup", "dup"}, "{^f}dup\r{^f}xyz\x1B{^a}", 1, 0},
    {"Escape moves nothing", {"x", "dup"}, "{^f}dup\x1B", 0, 0},
    {"Ctrl+A with no pattern yet is Ctrl+F", {"ab dup"}, "{^a}dup\r", 0, 3},
    {"Backspace takes the last character", {"dux", "dup"}, "{^f}dux\b\bup\r", 1, 0},
    {"Backspace with nothing typed does nothing", {"x", "dup"}, "{^f}\b\bdup\r", 1, 0},
    {"Enter with nothing typed waits on", {"x", "dup"}, "{^f}\rdup\r", 1, 0},
    {"keys that are no characters are not typed", {"x", "dup"}, "{^f}{Left}{@a}{F2}{Del}dup\r", 1, 0},
    {"signs and blanks are typed as they are", {"x", "a ( b ;"}, "{^f}( B ;\r", 1, 2},
    {"the pattern takes 60 characters", {"x", a60}, "{^f}" + a60 + "b\r", 1, 0},
    {"a match past the screen: the cursor at column 79", {"x", dashes85 + "dup"}, "{^f}dup\r", 1, 79},
    {"Ctrl+A goes on after a match past the screen", {"x", dashes85 + "dup", "dup"}, "{^f}dup\r{^a}", 2, 0},
    {"Ctrl+A goes on after a match at column 79", {"x", dashes79 + "dup", "dup"}, "{^f}dup\r{^a}", 2, 0},
    {"Ctrl+F again from a match past the screen finds it again", {"x", dashes85 + "dup", "dup"}, "{^f}dup\r{^f}dup\r",
     1, 79},
    {"Ctrl+F again on a match at column 79 finds it again", {"x", dashes79 + "dup", "dup"}, "{^f}dup\r{^f}dup\r", 1,
     79},
};

TEST_F(SearchCommands, FindAndLastFindGoWhereTheMatchIs) {
    // The cases share one fixture, so each starts by clearing the search state and opening its own
    // text.
    for (const SearchCase& c : search_cases) {
        forget_search();
        open(c.lines);
        press_queued(c.keys);
        const BufferRecord& b = buffer(0);
        EXPECT_EQ(b.line_number, c.line) << c.what;
        EXPECT_EQ(b.column, c.column) << c.what;
        EXPECT_EQ(text(), text_of_lines(c.lines)) << c.what;
        // The keys typed into the dialog must not reach the text, nor may a search mark the buffer
        // as changed.
        EXPECT_FALSE(b.modified) << c.what;
        // The status line is the editor's again, the message row clear,
        // the cursor where the record says.
        EXPECT_EQ(screen_row(0, 0, 12), " B1   Line# ") << c.what;
        // The number is one more than the record's and fills a field of five columns.
        EXPECT_EQ(screen_row(0, 12, 5), padded(std::to_string(c.line + 1), 5)) << c.what;
        EXPECT_EQ(screen_row(message_row), padded("")) << c.what;
        EXPECT_EQ(platform::video_cursor(0).x, c.column) << c.what;
        EXPECT_EQ(platform::video_cursor(0).y, c.line - b.top_line_number + 1) << c.what;
        // A key left here would mean that a dialog or the editor read fewer keys than were typed.
        EXPECT_FALSE(key_available()) << c.what;
    }
}

TEST_F(SearchCommands, AMatchIsGoneToAsGotoDoes) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i));
    open(lines);
    press_queued("{^f}INE 45\r");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.line_number, 45u);
    EXPECT_EQ(b.column, 1u);
    // Ten lines stay above the match: 45 - 10 = 35 is the top line, and the match is on row 45 -
    // 35 + 1 = 11.
    EXPECT_EQ(b.top_line_number, 35u) << "LinePosAdjust lines above";
    EXPECT_EQ(screen_row(1), padded("line 35"));
    EXPECT_EQ(screen_row(11), padded("line 45"));
    EXPECT_EQ(platform::video_cursor(0).y, 11);
    EXPECT_EQ(screen_row(0, 6, 20), "Line# 46     Col# 2 ");
    EXPECT_STREQ(editor_state.search_pattern, "INE 45") << "kept as typed";
}

TEST_F(SearchCommands, ThePromptAndTheSwitchLineWhileThePatternIsTyped) {
    open({"abc"});
    ShownWatch watch;
    // The switch keys come between the letters of the pattern: they must toggle without being
    // typed and without ending the input. Three letters and 60 more are offered, of which 57 fit.
    press_queued("{^f}{^c}dUp{^w}{^a}" + a60 + "\x1B");
    EXPECT_TRUE(status_shown("Search ? ", 9));
    EXPECT_TRUE(status_shown("Search ? dUp", 12)) << "typed as it is";
    // The prompt takes 9 columns and the full pattern 60, so the cursor ends at 69. One more
    // character would have put it at 70, which must not have been shown.
    EXPECT_TRUE(status_shown("Search ? dUp" + std::string(57, 'a'), 69)) << "60 characters at most";
    EXPECT_FALSE(status_shown("Search ? dUp" + std::string(58, 'a'), 70));

    const std::string labels = "^W: Word search:OFF   ^C: case sensitive:OFF   ^A: on all buffers:OFF";
    const Shown* all_off = message_shown(labels);
    ASSERT_NE(all_off, nullptr);
    for (int x = 0; x < 80; ++x) {
        // The columns of the three OFF words: the first label is 16 characters long, the others
        // start at 22 and 47 and are 19 long, which gives 16, 41 and 66. These words have an
        // attribute of their own.
        bool state = (x >= 16 && x < 19) || (x >= 41 && x < 44) || (x >= 66 && x < 69);
        EXPECT_EQ(uint8_t(all_off->message_attrs[size_t(x)]), state ? 0x74 : 0x70) << x;
    }
    // ON is followed by a blank to make it as wide as OFF, so the labels after it keep their
    // columns.
    EXPECT_NE(message_shown("^W: Word search:OFF   ^C: case sensitive:ON    ^A: on all buffers:OFF"), nullptr);
    EXPECT_NE(message_shown("^W: Word search:ON    ^C: case sensitive:ON    ^A: on all buffers:OFF"), nullptr);
    EXPECT_NE(message_shown("^W: Word search:ON    ^C: case sensitive:ON    ^A: on all buffers:ON "), nullptr);

    // Escaped: the pattern stays empty, the switches stay as toggled, the
    // screen is the editor's again.
    EXPECT_STREQ(editor_state.search_pattern, "");
    EXPECT_EQ(editor_state.search_case, 1);
    EXPECT_EQ(screen_row(0, 0, 12), " B1   Line# ");
    EXPECT_EQ(screen_row(message_row), padded(""));
    EXPECT_EQ(platform::video_cursor(0).x, 0);
    EXPECT_EQ(platform::video_cursor(0).y, 1);

    // The next Ctrl+F shows them so.
    shown.clear();
    // The record was cleared first, or the state with three ON from the first dialog would satisfy
    // the check. forget_search is not called, since the kept switches are what is tested.
    press_queued("{^f}\x1B");
    EXPECT_NE(message_shown("^W: Word search:ON    ^C: case sensitive:ON    ^A: on all buffers:ON "), nullptr);
}

TEST_F(SearchCommands, TheMacroPromptWaitsForALetterOrEscape) {
    const char* prompt = "Learn macro, type a letter (A-Z for Alt-.):  (you'll press ^C to stop recording)";
    for (const char* end : {"q", "Q", "\x1B"}) {
        open({"abc", "def"});
        // Away from column 0 and with a second line below, a Down, Tab or Enter that reached the
        // editor would show in the cursor or the text.
        press_queued("{Right}");
        ShownWatch watch;
        press_queued(std::string("{^c}1{Down}{@a}{F2}\r{Tab}") + end);
        // Column 43 is just after the colon; the text in brackets behind it fills the row to
        // exactly 80 characters.
        EXPECT_TRUE(status_shown(prompt, 43)) << end;
        EXPECT_EQ(screen_row(0, 0, 20), " B1   Line# 1      C") << "the status line drawn again";
        EXPECT_EQ(editor_state.current, 0) << "the keys before the letter were taken and ignored";
        EXPECT_EQ(buffer(0).line_number, 0u);
        EXPECT_EQ(buffer(0).column, 1u);
        EXPECT_FALSE(buffer(0).modified) << "Escape or the letter went to the prompt";
        EXPECT_EQ(platform::video_cursor(0).x, 1);
        EXPECT_EQ(platform::video_cursor(0).y, 1);
        // An "x" typed at column 1 turns "abc" into "axbc" whichever of the three keys closed the
        // prompt.
        press_queued("x");
        EXPECT_EQ(text(), text_of_lines({"axbc", "def"})) << "the editor reads its keys again";
    }
}

// Rows 0, 1, 2 and 24 of a 40-column screen after every change.
std::vector<std::vector<std::string>> narrow_seen;
void record_narrow() {
    std::vector<std::string> now;
    for (int y : {0, 1, 2, 24}) now.push_back(screen_row(y, 0, 40));
    // As in record_shown, a repeat of the last state is dropped.
    if (narrow_seen.empty() || narrow_seen.back() != now) narrow_seen.push_back(now);
}

TEST_F(SearchCommands, OnANarrowScreenTheDialogsKeepToTheirRows) {
    // A 40-column mode: the switch line and the macro prompt are wider than
    // the screen and are cut at its edge, so that neither runs on into the
    // text window nor scrolls the screen from the message row.
    variable_cell(var_VideoMode) = 1;
    open({"first", "second"});
    ASSERT_EQ(screen.width, 40);
    // Cleared and hooked after open, so that the record holds the two dialogs and not the drawing
    // of the text.
    narrow_seen.clear();
    platform::video_set_hooks(nullptr, record_narrow);
    press_queued("{^f}dup\x1B{^c}q");
    platform::video_set_hooks(nullptr, nullptr);
    const std::string switches = "^W: Word search:OFF   ^C: case sensitive:OFF   ^A: on all buffers:OFF";
    const std::string macro = "Learn macro, type a letter (A-Z for Alt-.):  (you'll press ^C to stop recording)";
    // The loop checks the text rows in whatever was recorded and would pass on an empty record;
    // the flags demand that both dialogs were seen.
    bool switches_seen = false, macro_seen = false;
    for (const std::vector<std::string>& rows : narrow_seen) {
        EXPECT_EQ(rows[1], padded("first", 40));
        EXPECT_EQ(rows[2], padded("second", 40));
        // The cut text must fill the 40 columns exactly, so it is compared with the first 40
        // characters of the full line.
        switches_seen |= rows[3] == switches.substr(0, 40);
        macro_seen |= rows[0] == macro.substr(0, 40);
    }
    EXPECT_TRUE(switches_seen);
    EXPECT_TRUE(macro_seen);
    EXPECT_EQ(screen_row(0, 0, 12), " B1   Line# ");
    EXPECT_EQ(screen_row(24, 0, 40), padded("", 40));
}

}  // namespace
