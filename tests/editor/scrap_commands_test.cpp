// The scrap typed through the keyboard: copying the selection (keypad -),
// pasting it above the current line (keypad +), copying and cutting the
// current line (keypad *, grey /), its -s size, and a paste that finds no
// room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "kernel/system_vars.h"
#include "tests/support/editor_screen_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

std::vector<std::string> numbered(int n, const std::string& stem = "line ") {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back(stem + std::to_string(i));
    return lines;
}

std::string repeated(const std::string& key, int n) {
    std::string s;
    while (n--) s += key;
    return s;
}

std::string scrap_text() {
    return std::string(reinterpret_cast<const char*>(uintptr_t(sys.Scrap)), editor_state.scrap_length);
}

class Scrap : public EditorScreenFixture {
public:
    explicit Scrap(int kilobytes = 64, std::vector<std::string> options = {})
        : EditorScreenFixture(kilobytes, std::move(options)) {}
    void SetUp() override {
        EditorScreenFixture::SetUp();
        // The messages are recorded (and need no Escape).
        dialogs.show_message = scripted_message;
    }
    // n lines selected from the current one with Shift+Down; Shift is let
    // go only once the keys were taken, as a hand would.
    void select_down(int n) {
        press("{Shift}" + repeated("{Down}", n));
        press("{/Shift}");
    }
};

TEST_F(Scrap, ASelectionCopiedAndPastedTwiceIsSavedByteForByte) {
    std::vector<std::string> lines = numbered(8);
    open(lines);
    // Lines 1..3 selected and copied: the selection goes, the text stays.
    press("{Down}");
    select_down(3);
    press("{Pad-}");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.selection_start, none);
    EXPECT_EQ(scrap_text(), "line 1\r\nline 2\r\nline 3\r\n");
    EXPECT_EQ(editor_state.scrap_lines, 3u);
    EXPECT_FALSE(b.modified) << "a copy changes no text";
    EXPECT_EQ(screen_attr(0, 2), 0x1F) << "the selection no longer drawn";
    // Pasted in front of line 6, twice: the cursor keeps its row and column,
    // on the first pasted line.
    press("{Down}{Down}{Right}{Right}");
    platform::CursorPos before = platform::video_cursor(0);
    press("{Pad+}");
    EXPECT_EQ(b.line_count, 11u);
    press("{Pad+}");
    EXPECT_EQ(b.line_count, 14u);
    EXPECT_EQ(b.line_number, 6u);
    EXPECT_EQ(b.column, 2u);
    EXPECT_EQ(platform::video_cursor(0).x, before.x);
    EXPECT_EQ(platform::video_cursor(0).y, before.y);
    EXPECT_EQ(screen_row(before.y), padded("line 1"));
    EXPECT_EQ(screen_row(0, 0, 1), "*");
    EXPECT_EQ(screen_row(0, 29, 10), "Lines 14  ");
    EXPECT_EQ(scrap_text(), "line 1\r\nline 2\r\nline 3\r\n") << "the scrap stays for more pastes";
    std::vector<std::string> after = {"line 0", "line 1", "line 2", "line 3", "line 4", "line 5",
                                      "line 1", "line 2", "line 3", "line 1", "line 2", "line 3",
                                      "line 6", "line 7"};
    EXPECT_EQ(text(), text_of_lines(after));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(screen_row(1 + i), padded(after[size_t(i)])) << i;
    EXPECT_EQ(b.size, text().size() + 1);
    press("{^s}");
    EXPECT_EQ(content("T.FTH"), text_of_lines(after));
    expect_memory_consistent();
}

TEST_F(Scrap, PastingMovesTheLineMarksAtAndAfterTheCurrentLine) {
    open(numbered(12));
    // Marks on lines 2, 5 and 9; the pasted two lines go in front of line 5.
    press("{@Enter}3\r{F11}{@Enter}6\r{s-F11}{@Enter}10\r{^F11}");
    press("{^Home}");
    select_down(2);
    press("{Pad-}");
    press("{@Enter}6\r{Pad+}");
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.mark_lines[0], 2u);
    EXPECT_EQ(b.mark_lines[1], 7u);
    EXPECT_EQ(b.mark_lines[2], 11u);
    EXPECT_EQ(b.mark_lines[3], none);
    press("{s-F12}");
    EXPECT_EQ(screen_row(int(platform::video_cursor(0).y), 0, 7), "line 5 ") << "the mark stayed with its line";
    press("{^F12}");
    EXPECT_EQ(screen_row(int(platform::video_cursor(0).y), 0, 7), "line 9 ");
}

TEST_F(Scrap, ASelectionBelowALineStoredShorterStaysOnItsLines) {
    // A file's line may end in blanks; the line buffer stores it without
    // them, and the lines after it move up.
    for (const char* copy : {"{Pad-}", "{^Home}{Pad-}"}) {
        open({"a", "b  ", "c", "d", "e"});
        // Lines 2..3 selected, then line 1 made current without being stored.
        press("{@Enter}3\r");
        select_down(2);
        press("{Up}{Up}{Up}");
        ASSERT_EQ(buffer(0).line_number, 1u);
        press(copy);
        EXPECT_EQ(scrap_text(), "c\r\nd\r\n") << copy;
        EXPECT_EQ(editor_state.scrap_lines, 2u) << copy;
        EXPECT_EQ(buffer(0).selection_start, none) << copy;
    }
    // Shift+Down on the line after the selection still extends it, and the
    // copy pasted above the first line is whole lines.
    open({"a", "b  ", "c", "d", "e"});
    press("{@Enter}3\r");
    select_down(1);
    press("{Up}{Up}{Up}{@Enter}4\r");
    select_down(1);
    press("{Pad-}{^Home}{Pad+}");
    EXPECT_EQ(text(), text_of_lines({"c", "d", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(buffer(0).line_count, 7u);
    EXPECT_EQ(buffer(0).size, text().size() + 1);
}

TEST_F(Scrap, AnEmptyScrapOrNoSelectionDoesNothing) {
    open({"a", "b"});
    press("{Pad+}{Pad-}{Down}{Pad+}");
    EXPECT_EQ(text(), text_of_lines({"a", "b"}));
    EXPECT_FALSE(buffer(0).modified);
    EXPECT_EQ(editor_state.scrap_length, 0u);
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(Scrap, CopyLineKeepsItSelectedAndCutLineRemovesItButTheLast) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> after;
        std::string scrap;
        uint32_t line;
        bool selected;  // the current line left selected
    };
    const Case cases[] = {
        {"copy line", "{Down}{Pad*}", {"a", "b", "c"}, "b\r\n", 1, true},
        {"copy line takes the line as typed", "{Down}{End}xy{Pad*}", {"a", "bxy", "c"}, "bxy\r\n", 1, true},
        {"cut line", "{Down}{Right}{Grey/}", {"a", "c"}, "b\r\n", 1, false},
        {"cut line on the first line", "{Grey/}", {"b", "c"}, "a\r\n", 0, false},
        {"cut on the last line only copies", "{^End}{Grey/}", {"a", "b", "c"}, "c\r\n", 2, true},
        {"cut then paste puts the line back", "{Grey/}{Pad+}", {"a", "b", "c"}, "a\r\n", 0, false},
        {"a cut line pasted lower", "{Grey/}{Down}{Pad+}", {"b", "a", "c"}, "a\r\n", 1, false},
    };
    for (const Case& c : cases) {
        open({"a", "b", "c"});
        press(c.keys);
        const BufferRecord& b = buffer(0);
        EXPECT_EQ(text(), text_of_lines(c.after)) << c.what;
        EXPECT_EQ(b.line_count, c.after.size()) << c.what;
        EXPECT_EQ(scrap_text(), c.scrap) << c.what;
        EXPECT_EQ(editor_state.scrap_lines, 1u) << c.what;
        EXPECT_EQ(b.line_number, c.line) << c.what;
        EXPECT_EQ(b.selection_start == b.current_line, c.selected) << c.what;
        if (!c.selected) {
            EXPECT_EQ(b.selection_start, none) << c.what;
        }
        EXPECT_EQ(b.size, text().size() + 1) << c.what;
    }
    // The kept selection shows at the next redraw, and goes as a selection
    // does.
    open({"a", "b", "c"});
    press("{Down}{Pad*}");
    EXPECT_EQ(buffer(0).selection_end, buffer(0).current_line + 3);
    press("{^Home}");
    EXPECT_EQ(screen_attr(0, 2), 0x71);
    EXPECT_EQ(screen_attr(0, 1), 0x1F);
    press("{Pad-}");
    EXPECT_EQ(screen_attr(0, 2), 0x1F);
    EXPECT_EQ(scrap_text(), "b\r\n");
}

class SmallScrap : public Scrap {
public:
    SmallScrap() : Scrap(64, {"-s1"}) {}
};

TEST_F(SmallScrap, ASelectionLargerThanTheScrapIsRefused) {
    // Lines of 126 characters take 128 bytes with their CR LF: eight fill
    // the 1024 bytes of -s1 exactly.
    std::vector<std::string> lines = numbered(12, std::string(120, 'x'));
    for (std::string& l : lines) l.resize(126, 'y');
    ASSERT_EQ(sys.ScrapSize, 1024u);
    struct Case {
        int selected;
        bool fits;
    };
    for (Case c : {Case{8, true}, Case{9, false}, Case{11, false}, Case{1, true}}) {
        open(lines);
        script.messages.clear();
        // Something in the scrap that a refused copy keeps.
        press("{Pad*}{Pad-}");
        press("{Down}");
        select_down(c.selected);
        press("{Pad-}");
        if (c.fits) {
            EXPECT_TRUE(script.messages.empty()) << c.selected;
            EXPECT_EQ(editor_state.scrap_length, uint32_t(128 * c.selected));
            EXPECT_EQ(editor_state.scrap_lines, uint32_t(c.selected));
            EXPECT_EQ(buffer(0).selection_start, none);
        } else {
            EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_selection_too_big}) << c.selected;
            EXPECT_EQ(scrap_text(), lines[0] + "\r\n") << "the scrap unchanged";
            EXPECT_EQ(editor_state.scrap_lines, 1u);
            EXPECT_NE(buffer(0).selection_start, none) << "the selection stays";
        }
        EXPECT_EQ(text(), text_of_lines(lines));
        EXPECT_FALSE(buffer(0).modified);
        EXPECT_EQ(screen_row(0, 0, 12), " B1   Line# ") << "the status line drawn again";
    }
}

class NoScrap : public Scrap {
public:
    NoScrap() : Scrap(64, {"-s0"}) {}
};

TEST_F(NoScrap, ALineThatDoesNotFitIsNeitherCopiedNorCut) {
    open({"a", "b", "c"});
    press("{Pad*}{Down}{Grey/}");
    EXPECT_EQ(script.messages, (std::vector<uint32_t>{msg_selection_too_big, msg_selection_too_big}));
    EXPECT_EQ(text(), text_of_lines({"a", "b", "c"}));
    EXPECT_EQ(editor_state.scrap_length, 0u);
    EXPECT_EQ(buffer(0).selection_start, buffer(0).current_line) << "the line stays selected";
    EXPECT_FALSE(buffer(0).modified);
    EXPECT_EQ(screen_row(0, 0, 12), " B1   Line# ");
}

// A 16 KB buffer memory nearly filled by one text: 150 lines of 100
// characters (15301 bytes) in a capacity of 15360.
class FullMemory : public Scrap {
public:
    FullMemory() : Scrap(16) {}
};

TEST_F(FullMemory, APasteWithNoRoomLeavesTheTextIntact) {
    std::vector<std::string> lines = numbered(150, std::string(95, 'z'));
    for (std::string& l : lines) l.resize(100, '.');
    open(lines);
    ASSERT_EQ(buffer(0).capacity, 15360u);
    press("{Down}");
    select_down(3);
    press("{Pad-}{^Home}");
    ASSERT_EQ(editor_state.scrap_length, 306u);
    press("{Pad+}");
    EXPECT_EQ(script.messages, std::vector<uint32_t>{msg_memory_full});
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(text(), text_of_lines(lines));
    EXPECT_EQ(b.line_count, 150u);
    EXPECT_EQ(b.size, 15301u);
    EXPECT_FALSE(b.modified);
    EXPECT_EQ(b.line_number, 0u);
    EXPECT_EQ(screen_row(1), padded(lines[0]));
    EXPECT_EQ(editor_state.scrap_length, 306u) << "the scrap is kept for a later paste";
    expect_memory_consistent();
    // With room made (the text shortened), the same paste goes in.
    press(repeated("{@Del}", 4) + "{Pad+}");
    EXPECT_EQ(b.line_count, 149u);
    EXPECT_EQ(screen_row(1), padded(lines[1]));
}

TEST_F(FullMemory, APasteThatSwapsAnEarlierBufferOutGoesWhereTheTextMovedTo) {
    std::vector<std::string> lines = numbered(150, std::string(95, 'z'));
    for (std::string& l : lines) l.resize(100, '.');
    open(lines);
    press("{Down}");
    select_down(3);
    press("{Pad-}");
    // Buffer 2's room is found by writing buffer 1 to its temp file: the
    // text of buffer 2 moves down under the paste.
    press("{F2}abc{Pad+}{Pad+}");
    ASSERT_EQ(buffer(0).resident, 0);
    const BufferRecord& b = buffer(1);
    std::vector<std::string> pasted = {lines[1], lines[2], lines[3], lines[1], lines[2], lines[3], "abc"};
    EXPECT_EQ(text(), text_of_lines(pasted));
    EXPECT_EQ(b.line_count, 7u);
    EXPECT_EQ(b.line_number, 0u);
    EXPECT_EQ(b.size, text().size() + 1);
    EXPECT_EQ(screen_row(1), padded(lines[1]));
    EXPECT_EQ(screen_row(7), padded("abc"));
    EXPECT_TRUE(script.messages.empty());
    expect_memory_consistent();
    // Buffer 1 waits whole in its temp file.
    EXPECT_EQ(content("KALVO/TEMP/BUFF_00.TMP"), text_of_lines(lines) + "\x1A");
}

}  // namespace
