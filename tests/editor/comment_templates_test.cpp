// The comment templates typed through the keyboard: the file header
// (Ctrl+Y) and the word header (Ctrl+Z), their bytes at 80 columns and in
// the 132-column form (any other width: a 40-column mode here), where the
// cursor goes, the line marks, and no room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/comment_templates.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/editor_screen.h"
#include "kernel/builtin_variables.h"
#include "tests/support/editor_screen_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

// A single byte rather than a multi-byte character, so that size() counts it as one column in
// framed() and the closing "\" lands where it should. It has to stand above the word header
// constants, because objects at namespace scope are initialised in the order of their definitions
// and word_header() reads it while building them.
const std::string dot = "\xFA";

// start, blanks up to column last - 1, and "\" in column last.
std::string framed(const std::string& start, size_t last) { return start + std::string(last - start.size(), ' ') + "\\"; }
// texts put over a framed blank line at their columns.
std::string labelled(size_t last, const std::vector<std::pair<size_t, std::string>>& texts) {
    // Each text replaces as many blanks as it has characters, so the length stays last + 1 and the
    // closing "\" keeps its column. "Author:" at 23, for example, takes columns 23 to 29.
    std::string s = framed("\\", last);
    for (const auto& [column, text] : texts) s.replace(column, text.size(), text);
    return s;
}

// Nine framed lines of 79 characters (2 + 75 + 2 for the rules, 1 + 77 + 1 for the blank ones) and
// two empty lines, which also go into the text: a header adds eleven lines, not nine.
const std::vector<std::string> file_header_80 = {
    "\\ " + std::string(75, '-') + " \\",
    "\\" + std::string(77, ' ') + "\\",
    "\\ File:               Author:                Date:           Version:         \\",
    "\\ ----                ------                 ----            -------          \\",
    "\\" + std::string(77, ' ') + "\\",
    framed("\\ Description:", 78),
    "\\" + std::string(77, ' ') + "\\",
    "\\" + std::string(77, ' ') + "\\",
    "\\ " + std::string(75, '-') + " \\",
    "",
    "",
};

// The same eleven lines with the closing "\" in column 128, thus 129 characters. The wide word
// header closes one column further right, so the two widths cannot be shared.
const std::vector<std::string> file_header_132 = {
    "\\ " + std::string(125, '-') + " \\",
    "\\" + std::string(127, ' ') + "\\",
    labelled(128, {{2, "File:"}, {23, "Author:"}, {48, "Date:"}, {67, "Version:"}}),
    labelled(128, {{2, "----"}, {23, "------"}, {48, "----"}, {67, "-------"}}),
    "\\" + std::string(127, ' ') + "\\",
    framed("\\ Description:", 128),
    "\\" + std::string(127, ' ') + "\\",
    "\\" + std::string(127, ' ') + "\\",
    "\\ " + std::string(125, '-') + " \\",
    "",
    "",
};

// The word header with "\" in column last (78 or 129).
std::vector<std::string> word_header(size_t last) {
    // The rule has last - 3 dashes between two characters on either side, last + 1 in all: 75
    // dashes and 79 characters for 78, 126 dashes and 130 characters for 129.
    std::string rule = "\\ " + std::string(last - 3, '-') + " \\";
    return {rule,
            framed("\\ " + dot + "      Word :", last),
            framed("\\ " + dot + "     Stack :", last),
            framed("\\ Description :", last),
            framed("\\ " + dot, last),
            framed("\\ " + dot + "   Callers :", last),
            framed("\\ " + dot + "     Calls :", last),
            rule};
}
const std::vector<std::string> word_header_80 = word_header(78);
const std::vector<std::string> word_header_132 = word_header(129);

// Takes a by value and appends to that copy, so the shared header constants stay as they are when
// passed first.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Templates : public EditorScreenFixture {
public:
    explicit Templates(int kilobytes = 64) : EditorScreenFixture(kilobytes) {}
    void SetUp() override {
        EditorScreenFixture::SetUp();
        // Set after the base set-up, so that nothing done there can replace it.
        dialogs.show_message = scripted_message;
    }
    // The editor entered in the 40-column mode, which takes the 132-column
    // forms.
    void open_narrow_screen(const std::vector<std::string>& lines) {
        // The mode has to be chosen before the editor is opened. The width check afterwards proves
        // that it took effect; a failure there leaves only this helper, and the calling test goes
        // on.
        variable_cell(var_VideoMode) = 1;
        open(lines);
        ASSERT_EQ(screen.width, 40);
    }
    // The modified buffer's cursor at line (on row line + 1) and column in
    // overwrite mode, as the record and the status line show it.
    static void expect_overwriting_at(uint32_t line, uint32_t column, const char* column_field) {
        // Holds only for buffer 0 with the window at the top of the text: row 0 is the status
        // line, so line n is on row n + 1 until the window scrolls. The record counts columns from
        // 0 and the status line from 1, so column 8 goes with "Col# 9  ".
        const BufferRecord& b = buffer(0);
        EXPECT_EQ(b.line_number, line);
        EXPECT_EQ(b.column, column);
        EXPECT_EQ(b.modified, flag_on);
        EXPECT_EQ(editor_state.insert_mode, 0);
        EXPECT_EQ(screen_row(0, 0, 1), "*");
        EXPECT_EQ(screen_row(0, 19, 8), column_field);
        EXPECT_EQ(screen_row(0, 58, 3), "OVR");
        EXPECT_EQ(platform::video_cursor(0).x, column);
        EXPECT_EQ(platform::video_cursor(0).y, line + 1);
    }
};

TEST_F(Templates, TheBuiltTextsHaveTheirLengthsAndDots) {
    // The texts of this test against the counts the forms give.
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(file_header_80[k].size(), 79u) << k;
        EXPECT_EQ(file_header_132[k].size(), 129u) << k;
    }
    EXPECT_EQ(file_header_132[2].find("Author:"), 23u);
    EXPECT_EQ(file_header_132[3].find("-------"), 67u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(word_header_80[k].size(), 79u) << k;
        EXPECT_EQ(word_header_132[k].size(), 130u) << k;
        // The lines with a dot are those between the two rules except the Description line, k = 3.
        bool dotted = k == 1 || k == 2 || k == 4 || k == 5 || k == 6;
        EXPECT_EQ(word_header_80[k].find('\xFA'), dotted ? 2 : std::string::npos) << k;
        EXPECT_EQ(word_header_132[k].find('\xFA'), dotted ? 2 : std::string::npos) << k;
    }
    // These 16 characters fill columns 0 to 15, which is why the tests below expect the cursor in
    // column 16 after Ctrl+Z.
    EXPECT_EQ(word_header_80[1].substr(0, 16), "\\ " + dot + "      Word : ");
}

TEST_F(Templates, CtrlYPutsTheFileHeaderAtTheTextsStartInOverwriteMode) {
    open({"first", "second"});
    press("{Down}{Right}{^y}");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(text(), text_of_lines(joined(file_header_80, {"first", "second"})));
    // Eleven header lines and the two of the text. The cursor was on the second line, so the
    // header's place does not depend on it.
    EXPECT_EQ(b.line_count, 13u);
    EXPECT_EQ(b.top_line_number, 0u);
    expect_overwriting_at(2, 8, "Col# 9  ");
    for (int k = 0; k < 11; ++k) EXPECT_EQ(screen_row(1 + k), padded(file_header_80[size_t(k)])) << k;
    EXPECT_EQ(screen_row(12), padded("first"));
    // Typed over the blanks after "File:".
    press("T.FTH");
    std::string typed = file_header_80[2];
    typed.replace(8, 5, "T.FTH");
    // A header line takes 79 characters and CR LF, 81 bytes, so the third line starts at 162. Its
    // length is unchanged because the typed name overwrites blanks.
    EXPECT_EQ(text().substr(2 * 81, 81), typed + "\r\n");
    press("{^s}");
    EXPECT_EQ(content("T.FTH").substr(0, 81), file_header_80[0] + "\r\n");
}

TEST_F(Templates, CtrlYOnlyWhereNoHeaderIsThere) {
    std::vector<std::string> eight(8, "x");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool inserts;
    };
    // The cases close in on both conditions for a refusal from each side: at least 9 lines (8
    // still insert) and a first line starting with "\", a blank and six dashes (five still
    // insert). The real header, eleven lines with 75 dashes, meets both.
    const Case cases[] = {
        {"a 3-line text starting with the rule", {"\\ ------", "a", "b"}, true},
        {"9 lines starting with the rule", joined({"\\ ------"}, eight), false},
        {"9 lines, the rule on the second", joined({"x", "\\ ------"}, std::vector<std::string>(7, "x")), true},
        {"9 lines starting with a shorter rule", joined({"\\ -----"}, eight), true},
        {"8 lines starting with the rule", joined({"\\ ------"}, std::vector<std::string>(7, "x")), true},
        {"a file header already there", file_header_80, false},
    };
    for (const Case& c : cases) {
        open(c.lines);
        press("{Down}{^y}");
        EXPECT_EQ(text(), text_of_lines(c.inserts ? joined(file_header_80, c.lines) : c.lines)) << c.what;
        EXPECT_EQ(buffer(0).modified == flag_on, c.inserts) << c.what;
        EXPECT_EQ(buffer(0).line_number, c.inserts ? 2u : 1u) << c.what;
        // An inserted header leaves overwrite mode on, so each case has to start again from insert
        // mode.
        editor_state.insert_mode = flag_on;
    }
    // Twice is once.
    open({"a"});
    // By the second Ctrl+Y the text has twelve lines and starts with the rule, so nothing is
    // added, wherever the cursor is.
    press("{^y}{^End}{^y}");
    EXPECT_EQ(text(), text_of_lines(joined(file_header_80, {"a"})));
}

TEST_F(Templates, BothTakeThe132ColumnFormOnAnyOtherWidth) {
    struct Case {
        const char* keys;
        const std::vector<std::string>& header;
        uint32_t line, column;
    };
    for (const Case& c : {Case{"{^y}", file_header_132, 2, 8}, Case{"{^z}", word_header_132, 1, 16}}) {
        open_narrow_screen({"a"});
        press(c.keys);
        EXPECT_EQ(text(), text_of_lines(joined(c.header, {"a"}))) << c.keys;
        EXPECT_EQ(buffer(0).line_number, c.line) << c.keys;
        EXPECT_EQ(buffer(0).column, c.column) << c.keys;
    }
}

TEST_F(Templates, CtrlZPutsTheWordHeaderAboveTheCurrentLine) {
    open({"a", "b", "c"});
    press("{Down}{Right}{^z}");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(text(), text_of_lines(joined(joined({"a"}, word_header_80), {"b", "c"})));
    EXPECT_EQ(b.line_count, 11u);
    // On the Word line.
    expect_overwriting_at(2, 16, "Col# 17 ");
    for (int k = 0; k < 8; ++k) EXPECT_EQ(screen_row(2 + k), padded(word_header_80[size_t(k)])) << k;
    EXPECT_EQ(screen_row(10), padded("b"));
    press("sq");
    // "a" with CR LF is 3 bytes and the first rule 81, so the Word line starts at 84. The 19
    // characters are the 16 before the cursor, "sq" and one remaining blank.
    EXPECT_EQ(text().substr(3 + 81, 19), "\\ " + dot + "      Word : sq ");
}

TEST_F(Templates, CtrlZOnTheWindowsLastRowKeepsTheCursorInTheWindow) {
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
    open(lines);
    for (int i = 0; i < 22; ++i) press("{Down}");
    ASSERT_EQ(platform::video_cursor(0).y, 23);
    press("{^z}");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.line_number, 23u);
    EXPECT_EQ(b.top_line_number, 1u);
    EXPECT_EQ(platform::video_cursor(0).y, 23);
    EXPECT_EQ(screen_row(22), padded(word_header_80[0]));
    EXPECT_EQ(screen_row(23), padded(word_header_80[1]));
    EXPECT_EQ(screen_row(1), padded("line 1"));
}

TEST_F(Templates, TheLineMarksFollowAndTheSelectionGoes) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) lines.push_back("line " + std::to_string(i));
    open(lines);
    // Marks on lines 1 and 5; the word header in front of line 5.
    press("{Down}{F11}{@Enter}6\r{s-F11}{^z}");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.mark_lines[0], 1u);
    EXPECT_EQ(b.mark_lines[1], 13u);
    // The file header moves every mark.
    press("{Shift}{Down}{/Shift}{^y}");
    EXPECT_EQ(b.mark_lines[0], 12u);
    EXPECT_EQ(b.mark_lines[1], 24u);
    // An unset mark must stay none; adding the eleven lines to it would turn it into some other
    // value.
    EXPECT_EQ(b.mark_lines[2], none);
    EXPECT_EQ(b.selection_start, none);
    press("{s-F12}");
    EXPECT_EQ(screen_row(int(platform::video_cursor(0).y), 0, 7), "line 5 ");
    press("{Shift}{Down}{/Shift}{^z}");
    EXPECT_EQ(b.selection_start, none);
    for (int y = 1; y <= 23; ++y) EXPECT_EQ(screen_attr(0, y), 0x1F) << y;
}

TEST_F(Templates, TheWordHeaderLinesForUpdate) {
    // Sized for the wide form and reused for both. The returned length alone bounds the text, so
    // the rest of a longer line cannot leak into the comparison.
    char line[word_header_wide];
    for (int k = 0; k < word_header_lines; ++k) {
        uint32_t n = word_header_line(k, false, line);
        EXPECT_EQ(std::string(line, n), word_header_80[size_t(k)]) << k;
        n = word_header_line(k, true, line);
        EXPECT_EQ(std::string(line, n), word_header_132[size_t(k)]) << k;
    }
}

// 150 lines of 100 characters (15301 bytes) in a capacity of 15360 of the
// 16 KB buffer memory: no template fits.
class TemplatesInFullMemory : public Templates {
public:
    TemplatesInFullMemory() : Templates(16) {}
};

TEST_F(TemplatesInFullMemory, NoRoomLeavesTheTextIntact) {
    std::vector<std::string> lines;
    // Each line takes 102 bytes with CR LF, and 15300 + 1 leaves 59 bytes of the capacity. The
    // word header needs 8 * 81 = 648 and the file header 9 * 81 + 4 = 733, so both must grow the
    // buffer by a step of 1024. The other 39 buffers hold 16 bytes each, which leaves only 400
    // free.
    for (int i = 0; i < 150; ++i) lines.push_back(std::string(100, char('a' + i % 26)));
    for (const char* keys : {"{^y}", "{Down}{^z}"}) {
        open(lines);
        script.messages.clear();
        press(keys);
        EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_memory_full}) << keys;
        EXPECT_EQ(text(), text_of_lines(lines)) << keys;
        EXPECT_EQ(buffer(0).line_count, 150u) << keys;
        EXPECT_FALSE(buffer(0).modified) << keys;
        // A failed insertion must not switch to overwrite mode either, or the next key typed would
        // replace text.
        EXPECT_EQ(editor_state.insert_mode, flag_on) << keys;
        EXPECT_EQ(screen_row(0, 58, 3), "INS") << keys;
        expect_memory_consistent();
    }
}

TEST_F(TemplatesInFullMemory, ATemplateThatSwapsAnEarlierBufferOutGoesWhereTheTextMovedTo) {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) lines.push_back(std::string(100, char('a' + i % 26)));
    struct Case {
        const char* keys;
        std::vector<std::string> after;
        uint32_t line, column;
    };
    const Case cases[] = {
        {"{F2}abc\r{^z}", joined(joined({"abc"}, word_header_80), {""}), 2, 16},
        {"{F2}abc{^y}", joined(file_header_80, {"abc"}), 2, 8},
    };
    for (const Case& c : cases) {
        open(lines);
        script.messages.clear();
        // Buffer 2's room is found by writing buffer 1 to its temp file: the
        // text of buffer 2 moves down under the template.
        press(c.keys);
        // Buffer 1 keeps all but a few hundred bytes of the memory, so buffer 2 cannot grow until
        // it is swapped out. An insertion address taken before that would be stale, since the text
        // moves in the meantime.
        EXPECT_EQ(buffer(0).resident, 0) << c.keys;
        EXPECT_TRUE(script.messages.empty()) << c.keys;
        EXPECT_EQ(text(), text_of_lines(c.after)) << c.keys;
        EXPECT_EQ(buffer(1).line_count, c.after.size()) << c.keys;
        EXPECT_EQ(buffer(1).line_number, c.line) << c.keys;
        EXPECT_EQ(buffer(1).column, c.column) << c.keys;
        // The size counts the end mark, which text() leaves out.
        EXPECT_EQ(buffer(1).size, text().size() + 1) << c.keys;
        EXPECT_EQ(content("KALVO/TEMP/BUFF_00.TMP"), text_of_lines(lines) + "\x1A") << c.keys;
        expect_memory_consistent();
        // Buffer 2 given up for the next case.
        press("{^t}y{F1}");
        // The template left overwrite mode on; the next case types its "abc" in insert mode like
        // the first.
        editor_state.insert_mode = flag_on;
    }
}

}  // namespace
