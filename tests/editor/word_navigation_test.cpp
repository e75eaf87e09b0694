// Word navigation (Ctrl+Enter) over compiled files: the list of the
// cross-referenced words, its keys, going to a word in an open buffer or
// loading its file; and the source positions that follow inserted and
// removed lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/editor_screen.h"
#include "editor/source_positions.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "platform/bios/video_bios.h"
#include "tests/support/editor_source_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

// The last screen seen with the list's title row: the list as it stood
// when its last key was read.
struct Cells {
    std::vector<std::string> rows;
    std::vector<std::vector<uint8_t>> attrs;
};
Cells list_seen;
void watch_list() {
    if (screen_row(0, 0, 7) != "QUILLET") return;
    list_seen = Cells{};
    for (int y = 0; y < platform::video_geometry().rows; ++y) {
        list_seen.rows.push_back(screen_row(y));
        std::vector<uint8_t> a;
        for (int x = 0; x < 80; ++x) a.push_back(screen_attr(x, y));
        list_seen.attrs.push_back(a);
    }
}
struct WatchedList {
    WatchedList() {
        list_seen = Cells{};
        platform::video_set_hooks(nullptr, watch_list);
    }
    ~WatchedList() { platform::video_set_hooks(nullptr, nullptr); }
};

// The name in the list slot at (column, row) of the screen, blanks cut.
std::string slot_name(const Cells& c, int x, int y) {
    std::string s = c.rows[size_t(y)].substr(size_t(x), 32);
    return s.substr(0, s.find(' '));
}
// The selected entry's name: the slot in the selected colour.
std::string selected_name(const Cells& c) {
    std::string found;
    for (int y = 2; y < 23; ++y)
        for (int x : {0, 33})
            if (c.attrs[size_t(y)][size_t(x)] == 0x71) found += slot_name(c, x, y);
    return found;
}

std::string numbered(const char* prefix, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d", prefix, i);
    return name;
}

// A hundred words, each calling the one before: all of them in the table,
// in the order of their lines (w000 on line 0), and one word that no user
// word calls and that calls none.
std::vector<std::string> chain_source() {
    std::vector<std::string> lines{": w000 ;"};
    for (int i = 1; i < 100; ++i) lines.push_back(": " + numbered("w", i) + " " + numbered("w", i - 1) + " ;");
    lines.push_back(": lonely 1 2 + ;");
    return lines;
}

class Navigation : public EditorSourceFixture {
public:
    // T.FTH compiled and open in buffer 1, the editor on it.
    void open_compiled(const std::vector<std::string>& lines) {
        compile("T.FTH", lines);
        ASSERT_EQ(load_file("T", false), LoadResult::loaded);
        enter();
    }
};

TEST_F(Navigation, BeforeAnyCompilationThereIsNoWordReference) {
    open({": a ;", ": b a ;"});
    WatchedList watch;
    press("{^Enter}x{Down}\x1B");
    ASSERT_FALSE(list_seen.rows.empty());
    EXPECT_EQ(list_seen.rows[24],
              padded("No word reference Word ref are only available after compilation (LOAD). Hit ESC"));
    EXPECT_EQ(list_seen.rows[0], padded("QUILLET v0.49.a")) << "the name and version, no date";
    EXPECT_EQ(list_seen.attrs[0][0], 0x70);
    EXPECT_EQ(screen_row(0, 0, 12), " B1   Line# ") << "Escape gives the editor back";
    EXPECT_EQ(screen_row(1), padded(": a ;"));
    EXPECT_EQ(buffer(0).modified, 0) << "the keys read there type nothing";
}

TEST_F(Navigation, TheListShowsTheCrossReferencedWordsInColumnsOf21) {
    open_compiled(chain_source());
    WatchedList watch;
    press("{^Enter}\x1B");
    ASSERT_FALSE(list_seen.rows.empty());
    const Cells& c = list_seen;
    EXPECT_EQ(c.rows[0], padded("QUILLET v0.49.a"));
    EXPECT_EQ(c.rows[24], padded("<\x18\x19\x1B\x1APgUp Pgn> Move selection   <CR> Edit the selected word   <ESC> abort"));
    EXPECT_EQ(c.rows[1], padded(""));
    EXPECT_EQ(c.rows[2], padded("w000                             w021"));
    EXPECT_EQ(c.rows[22], padded("w020                             w041"));
    EXPECT_EQ(c.rows[23], padded(""));
    EXPECT_EQ(c.attrs[2][0], 0x71) << "the first entry selected";
    EXPECT_EQ(c.attrs[2][31], 0x71) << "over its 32-character field";
    EXPECT_EQ(c.attrs[2][33], 0x1F);
    EXPECT_EQ(c.attrs[2][32], 0x1F);
    for (const std::string& row : c.rows) EXPECT_EQ(row.find("lonely"), std::string::npos);
    EXPECT_EQ(screen_row(1), padded(": w000 ;")) << "Escape: the editor unchanged";
    EXPECT_EQ(buffer(0).line_number, 0u);
}

TEST_F(Navigation, TheKeysMoveTheSelectionAndThePage) {
    open_compiled(chain_source());
    // 100 entries, pages of 2 x 21 = 42.
    struct Case {
        const char* keys;
        const char* selected;
        const char* page_first;  // the name at the page's first slot
    };
    const Case cases[] = {
        {"", "w000", "w000"},
        {"{Down}", "w001", "w000"},
        {"  ", "w002", "w000"},
        {"{PadDown}{Down}", "w002", "w000"},
        {"{Up}", "w000", "w000"},
        {"{Down}{Down}{Up}", "w001", "w000"},
        {"{Right}", "w021", "w000"},
        {"{Right}{Right}", "w042", "w021"},
        {"{Right}{Right}{Left}", "w021", "w021"},
        {"{Right}{Right}{Left}{Left}", "w000", "w000"},
        {"{Right}{Right}{Left}{Up}", "w020", "w000"},  // the entry before, on the page before
        {"{Left}", "w000", "w000"},
        {"{End}", "w041", "w000"},
        {"{End}{Down}", "w042", "w042"},
        {"{Down}{Down}{Home}", "w000", "w000"},
        {"{PgDn}", "w042", "w042"},
        {"{PgDn}{Up}", "w041", "w000"},
        {"{PgDn}{PgDn}", "w084", "w084"},
        {"{PgDn}{PgDn}{PgDn}", "w084", "w084"},
        {"{PgDn}{PgDn}{End}", "w099", "w084"},
        {"{PgDn}{PgDn}{Right}", "w084", "w084"},
        {"{PgDn}{PgUp}", "w000", "w000"},
        {"{PgDn}{Down}{PgUp}", "w000", "w000"},
        {"{PgUp}", "w000", "w000"},
        {"{^End}", "w099", "w058"},
        {"{^End}{Down}", "w099", "w058"},
        {"{^End}{Home}", "w058", "w058"},
        {"{^End}{^Home}", "w000", "w000"},
        {"{PadRight}x{F1}", "w021", "w000"},
    };
    for (const Case& k : cases) {
        WatchedList watch;
        press(std::string("{^Enter}") + k.keys + "\x1B");
        ASSERT_FALSE(list_seen.rows.empty()) << k.keys;
        EXPECT_EQ(selected_name(list_seen), k.selected) << k.keys;
        EXPECT_EQ(slot_name(list_seen, 0, 2), k.page_first) << k.keys;
    }
    EXPECT_EQ(buffer(0).modified, 0);
}

TEST_F(Navigation, EnterGoesToTheWordsLineInItsBuffer) {
    std::vector<std::string> lines = chain_source();
    lines.insert(lines.begin(), 40, "\\ padding");
    open_compiled(lines);
    press("{^Enter}{PgDn}{Down}{Down}\r");
    EXPECT_EQ(editor_state.current, 0);
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.line_number, 40u + 44);
    EXPECT_EQ(b.column, 0u);
    EXPECT_EQ(b.top_line_number, 40u + 44 - 10) << "placed as goto places it";
    EXPECT_EQ(screen_row(11), padded(": w044 w043 ;"));
    EXPECT_EQ(screen_row(0, 6, 12), "Line# 85    ");
}

// M.FTH loads SUB.FTH; the words of SUB.FTH are in no buffer.
class NavigationToAnotherFile : public Navigation {
public:
    void SetUp() override {
        Navigation::SetUp();
        put("SUB.FTH", text_of_lines({"\\ the helpers", ": sa ;", ": sb sa ;"}));
        compile("M.FTH", {"s\" SUB.FTH\" \"load", ": ma sb ;", ": lonely 1 2 + ;", ": mb ma ma ;"});
        ASSERT_EQ(load_file("M", false), LoadResult::loaded);
        enter();
    }
};

TEST_F(NavigationToAnotherFile, TheListHoldsTheWordsOfBothFiles) {
    WatchedList watch;
    press("{^Enter}\x1B");
    ASSERT_FALSE(list_seen.rows.empty());
    std::vector<std::string> names;
    for (int y = 2; y < 7; ++y) names.push_back(slot_name(list_seen, 0, y));
    EXPECT_EQ(names, (std::vector<std::string>{"sa", "sb", "ma", "mb", ""}));
}

TEST_F(NavigationToAnotherFile, TheFileIsLoadedIntoTheFirstBufferWithoutAFile) {
    press("{^Enter}{Down}\r");
    EXPECT_EQ(editor_state.current, 1);
    const BufferRecord& b = buffer(1);
    EXPECT_STREQ(b.file_name, "SUB.FTH");
    EXPECT_EQ(b.line_count, 3u);
    EXPECT_EQ(b.line_number, 2u);
    EXPECT_EQ(b.modified, 0);
    EXPECT_EQ(screen_row(3), padded(": sb sa ;"));
    EXPECT_EQ(screen_row(0, 68, 8), "SUB.FTH ");
    // Now the file is open: the next word of it is found there.
    press("{F1}{^Enter}\r");
    EXPECT_EQ(editor_state.current, 1);
    EXPECT_EQ(buffer(1).line_number, 1u);
    EXPECT_STREQ(buffer(2).file_name, "");
    // A word of M.FTH goes back to buffer 1.
    press("{^Enter}{Down}{Down}{Down}\r");
    EXPECT_EQ(editor_state.current, 0);
    EXPECT_EQ(buffer(0).line_number, 3u);
}

TEST_F(NavigationToAnotherFile, UnsavedTypingInABufferWithoutAFileIsNotLoadedOver) {
    press("{F2}typed");
    ASSERT_EQ(buffer(1).modified, 0xFF);
    press("{F1}{^Enter}\r");
    EXPECT_EQ(editor_state.current, 2);
    EXPECT_STREQ(buffer(2).file_name, "SUB.FTH");
    EXPECT_EQ(text_of(1), "typed\r\n\x1A");
}

TEST_F(NavigationToAnotherFile, ANameDirGivesIsLookedForThere) {
    put("LIB/SUB.FTH", text_of_lines({"\\ another copy", "", ": sa ;"}));
    auto* dir = reinterpret_cast<StringHeader*>(uintptr_t(variable_block(var_dir_string)));
    std::strcpy(reinterpret_cast<char*>(dir + 1), "\\LIB\\");
    dir->length = 5;
    press("{^Enter}\r");
    EXPECT_STREQ(buffer(1).file_name, "\\LIB\\SUB.FTH");
    EXPECT_EQ(buffer(1).line_number, 1u) << "the line the word was compiled from";
}

TEST_F(NavigationToAnotherFile, ReloadingAFileAtThePromptForgetsItsWordsLines) {
    press("{^l}M\r");
    ASSERT_STREQ(buffer(0).file_name, "M.FTH");
    WatchedList watch;
    press("{^Enter}\x1B");
    ASSERT_FALSE(list_seen.rows.empty());
    EXPECT_EQ(slot_name(list_seen, 0, 2), "sa");
    EXPECT_EQ(slot_name(list_seen, 0, 3), "sb");
    EXPECT_EQ(slot_name(list_seen, 0, 4), "") << "ma and mb have no line until compiled again";
}

TEST_F(Navigation, InsertedAndRemovedLinesMoveTheWordsLines) {
    open_compiled({": first ;", "", ": second first ;", ": third second ;"});
    ASSERT_EQ(word("second")->SrcLine, 2);
    // Each edit, the lines of first, second and third after it, then the
    // list's second word gone to.
    struct Step {
        const char* edit;
        int32_t first, second, third;
    };
    const Step steps[] = {
        {"{Down}{@Ins}{@Ins}", 0, 4, 5},              // inserted above second, below first
        {"{^Home}{Down}{@Del}{@Del}{@Del}", 0, 1, 2},  // removed again, and the empty line
        {"{Pad*}{Pad+}", 0, 2, 3},                     // second's line pasted above it
        {"{^z}", 0, 10, 11},                           // a word header above second
        {"{^y}", 11, 21, 22},                          // the file header above everything
        {"{^Home}{Grey/}", 10, 20, 21},                // its first line cut
    };
    for (const Step& s : steps) {
        press(s.edit);
        EXPECT_EQ(word("first")->SrcLine, s.first) << s.edit;
        EXPECT_EQ(word("second")->SrcLine, s.second) << s.edit;
        EXPECT_EQ(word("third")->SrcLine, s.third) << s.edit;
        press("{^Enter}{Down}\r");
        EXPECT_EQ(buffer(0).line_number, uint32_t(s.second)) << s.edit;
        EXPECT_EQ(platform::video_cursor(0).y, 1 + buffer(0).line_number - buffer(0).top_line_number) << s.edit;
        EXPECT_EQ(screen_row(int(platform::video_cursor(0).y)), padded(": second first ;")) << s.edit;
    }
}

TEST_F(Navigation, WordsCompiledSinceTheLastEntryAreListed) {
    open_compiled({": first ;", ": second first ;"});
    press("{^Enter}\x1B");
    leave();
    compile("N.FTH", {": third second ;"});
    enter();
    WatchedList watch;
    press("{^Enter}\x1B");
    ASSERT_FALSE(list_seen.rows.empty());
    std::vector<std::string> names;
    for (int y = 2; y < 6; ++y) names.push_back(slot_name(list_seen, 0, y));
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third", ""}));
}

TEST_F(Navigation, AnotherBuffersFileKeepsItsLines) {
    put("U.FTH", "\r\n");
    open_compiled({": first ;", ": second first ;"});
    press("{F2}");
    ASSERT_EQ(load_file("U", false), LoadResult::loaded);
    press("{@Ins}{@Ins}");
    EXPECT_EQ(word("second")->SrcLine, 1);
}

// The page arithmetic at the table's ends: no entry, one, exactly a page
// (42 on 80 x 25) and a page and one, the table growing as files are
// compiled (and built again at each entry).
TEST_F(Navigation, TheKeysStopAtTheEndsOfSmallAndPageSizedTables) {
    open({"\\ nothing here"});
    struct Case {
        const char* keys;
        const char* selected;
        const char* page_first;
    };
    auto check = [&](const char* stage, std::initializer_list<Case> cases) {
        leave();
        enter();
        for (const Case& k : cases) {
            WatchedList watch;
            press(std::string("{^Enter}") + k.keys + "\x1B");
            ASSERT_FALSE(list_seen.rows.empty()) << stage << k.keys;
            EXPECT_EQ(selected_name(list_seen), k.selected) << stage << k.keys;
            EXPECT_EQ(slot_name(list_seen, 0, 2), k.page_first) << stage << k.keys;
            EXPECT_EQ(screen_row(1), padded("\\ nothing here")) << stage << k.keys;
        }
    };
    // Words typed at the console have no source line: references, and no
    // entry. The keys, Enter among them, do nothing but Escape.
    interpret(": c0 ; : c1 c0 ;");
    check("none", {{"", "", ""}, {"{Down}\r{^End}{End}{PgDn}{Right} \r", "", ""}});
    EXPECT_EQ(editor_state.current, 0);
    compile("A.FTH", {": only c0 ;"});
    check("one", {{"{Down}", "only", "only"},
                  {"{Up}", "only", "only"},
                  {"{Right}{Left}", "only", "only"},
                  {"{End}{Home}", "only", "only"},
                  {"{PgDn}{PgUp}", "only", "only"},
                  {"{^End}", "only", "only"},
                  {"{^Home}", "only", "only"}});
    std::vector<std::string> lines{": " + numbered("x", 1) + " only ;"};
    for (int i = 2; i <= 41; ++i) lines.push_back(": " + numbered("x", i) + " " + numbered("x", i - 1) + " ;");
    compile("B.FTH", lines);
    check("a page", {{"{End}", "x041", "only"},
                     {"{End}{Down}", "x041", "only"},
                     {"{PgDn}", "only", "only"},
                     {"{^End}", "x041", "only"},
                     {"{Right}", "x021", "only"},
                     {"{Right}{Right}", "x021", "only"},
                     {"{^End}{Up}", "x040", "only"}});
    compile("C.FTH", {": x042 x041 ;"});
    check("a page and one", {{"{End}{Down}", "x042", "x042"},
                             {"{End}{Down}{Down}", "x042", "x042"},
                             {"{PgDn}", "x042", "x042"},
                             {"{PgDn}{PgDn}", "x042", "x042"},
                             {"{PgDn}{Up}", "x041", "only"},
                             {"{^End}", "x042", "x001"},
                             {"{^End}{Home}", "x001", "x001"},
                             {"{Right}{Right}", "x042", "x021"}});
}

// On a screen of 50 rows the columns hold 46 names each.
TEST_F(Navigation, OnFiftyRowsTheColumnsHold46Names) {
    compile("T.FTH", chain_source());
    ASSERT_EQ(load_file("T", false), LoadResult::loaded);
    platform::video_load_rom_font(8);
    enter();
    ASSERT_EQ(screen.height, 50);
    for (const char* keys : {"{Down}", "{End}{Down}"}) {
        WatchedList watch;
        press(std::string("{^Enter}") + keys + "\x1B");
        ASSERT_EQ(list_seen.rows.size(), 50u) << keys;
        const Cells& c = list_seen;
        if (keys[1] == 'D') {
            EXPECT_EQ(c.rows[2], padded("w000                             w046"));
            EXPECT_EQ(c.rows[47], padded("w045                             w091"));
            EXPECT_EQ(c.rows[48], padded(""));
            EXPECT_EQ(c.rows[49].substr(0, 6), "<\x18\x19\x1B\x1AP");
            EXPECT_EQ(c.attrs[3][0], 0x71);
        } else {
            EXPECT_EQ(c.rows[2], padded("w092")) << "a page is 92 names";
        }
    }
}

// A word forgotten since the table was last built is in no list, and the
// record that takes its place moves with no edit.
TEST_F(Navigation, AForgottenWordLeavesTheTable) {
    open_compiled({": first ;", ": second first ;", ": third second ;"});
    press("{^Enter}\x1B");
    leave();
    interpret("forget third");
    // Typed at the console: the same record, no source line.
    interpret(": fourth second ;");
    ASSERT_EQ(word("fourth")->SrcLine, -1);
    enter();
    WatchedList watch;
    press("{@Ins}{^Enter}\x1B");
    ASSERT_FALSE(list_seen.rows.empty());
    std::vector<std::string> names;
    for (int y = 2; y < 5; ++y) names.push_back(slot_name(list_seen, 0, y));
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", ""}));
    EXPECT_EQ(word("fourth")->SrcLine, -1);
    EXPECT_EQ(word("second")->SrcLine, 2);
}

}  // namespace
