// update: the Callers and Calls lines of the word headers rebuilt from the
// cross-reference, at 80 and 132 columns, with continuation lines; the
// buffers it takes and leaves; errors 102 and 91 and what they leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/buffer_records.h"
#include "editor/text_lines.h"
#include "kernel/builtin_variables.h"
#include "platform/process/host_exit.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/editor_source_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::editor;
using namespace kalvo::testing;

// A header line: its start, blanks, and "\" as its last character.
std::string framed(const std::string& start, size_t width) {
    // The start may have at most width - 1 characters. At width 79 a start of 15 gets 63 blanks,
    // and the backslash is in column 78.
    return start + std::string(width - 1 - start.size(), ' ') + "\\";
}
// Two characters at either end and width - 4 dashes between them: 75 dashes at width 79.
std::string rule(size_t width) { return "\\ " + std::string(width - 4, '-') + " \\"; }
// Stands in the third column of the header lines, except for the rules and the Description line.
const std::string dot = "\xFA";
// A continuation line's start: entries begin at column 15.
std::string more(const std::string& entries) { return "\\ " + dot + std::string(12, ' ') + entries; }

// The zero makes the names equally long, 16 characters, so an entry with its leading blank takes
// 17 columns and the wrapping can be worked out.
std::string caller_name(int i) { return "caller_number_" + std::string(i < 10 ? "0" : "") + std::to_string(i); }

// The words: base; callee calling base twice; twelve callers of callee
// (the fifth calling it twice).
std::vector<std::string> definitions() {
    std::vector<std::string> lines{": base ;", ": callee base base ;"};
    // Caller 5 calls callee twice so that one entry in the list has a count, ":2", and is two
    // columns longer than the others.
    for (int i = 1; i <= 12; ++i) lines.push_back(": " + caller_name(i) + (i == 5 ? " callee callee ;" : " callee ;"));
    return lines;
}

// H.FTH: a header for callee whose Callers and Calls are out of date (and
// a Description going on over a second line), the definitions, and a
// fresh header for base.
std::vector<std::string> source(size_t width) {
    // Tests address these lines by index: the header of callee is 0 to 8 with its lists in 5 to 7,
    // the 14 definitions are 9 to 22, and the header of base is 23 to 30, 31 lines in all.
    std::vector<std::string> lines{
        rule(width),
        framed("\\ " + dot + "      Word : callee", width),
        framed("\\ " + dot + "     Stack : ( -- )", width),
        framed("\\ Description : what everybody calls", width),
        framed("\\ " + dot + "     and more about it", width),
        framed("\\ " + dot + "   Callers : stale", width),
        framed("\\ " + dot + "      old", width),
        framed("\\ " + dot + "     Calls : gone", width),
        rule(width),
    };
    for (const std::string& l : definitions()) lines.push_back(l);
    std::vector<std::string> fresh{
        rule(width),
        framed("\\ " + dot + "      Word : base", width),
        framed("\\ " + dot + "     Stack :", width),
        framed("\\ Description :", width),
        framed("\\ " + dot, width),
        framed("\\ " + dot + "   Callers :", width),
        framed("\\ " + dot + "     Calls :", width),
        rule(width),
    };
    lines.insert(lines.end(), fresh.begin(), fresh.end());
    return lines;
}

class Update : public EditorSourceFixture {
public:
    using EditorSourceFixture::EditorSourceFixture;
    void SetUp() override {
        EditorSourceFixture::SetUp();
        // update is a word typed at the prompt, so it runs here with the editor not active.
        sys.EditorActive = 0;
    }
    // H.FTH written as given, compiled, and open in buffer 1.
    void open_source(const std::vector<std::string>& lines) {
        // Compiled before it is opened, so that the words and their calls are known when update
        // looks for them.
        compile("H.FTH", lines);
        // A failed ASSERT leaves this function but not the test that called it.
        ASSERT_EQ(load_file("H", false), LoadResult::loaded);
    }
    static std::string update() {
        return printed([] { interpret("update"); });
    }
    // Splits a buffer's text at its CR LFs and leaves out the end mark. Each line must end with CR
    // LF, the last one too.
    static std::vector<std::string> lines_of(int k) {
        std::string t = text_of(k);
        std::vector<std::string> lines;
        // Stops at the end mark, the one byte after the last CR LF: for "ab\r\n\x1A" the size is
        // 5, the position goes from 0 to 4, and 4 + 1 < 5 fails.
        for (size_t at = 0; at + 1 < t.size();) {
            size_t end = t.find("\r\n", at);
            lines.push_back(t.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
};

TEST_F(Update, AtEightyColumnsTheListsWrapOntoContinuationLines) {
    variable_cell(var_cols) = 80;
    // Header lines are 79 wide on 80 columns and 130 on 132.
    open_source(source(79));
    // The cursor on the old Callers line, which goes.
    BufferRecord& r = buffer(0);
    for (int i = 0; i < 5; ++i) next_line(r.current_line);
    r.line_number = 5;
    load_line();
    // One dot is printed for each header, here those of callee and base.
    EXPECT_EQ(update(), "\r\nAnalyse H.FTH..   done");
    // The first entry starts at column 15 and three entries of 17 end at 15 + 51 = 66; a fourth
    // would end at 83, beyond the limit of 76. The second line has the longer entry and ends at
    // 68.
    std::vector<std::string> expected{
        rule(79),
        framed("\\ " + dot + "      Word : callee", 79),
        framed("\\ " + dot + "     Stack : ( -- )", 79),
        framed("\\ Description : what everybody calls", 79),
        framed("\\ " + dot + "     and more about it", 79),
        framed("\\ " + dot + "   Callers : caller_number_01 caller_number_02 caller_number_03", 79),
        framed(more(" caller_number_04 caller_number_05:2 caller_number_06"), 79),
        framed(more(" caller_number_07 caller_number_08 caller_number_09"), 79),
        framed(more(" caller_number_10 caller_number_11 caller_number_12"), 79),
        framed("\\ " + dot + "     Calls : base:2", 79),
        rule(79),
    };
    for (const std::string& l : definitions()) expected.push_back(l);
    std::vector<std::string> base_header{
        rule(79),
        framed("\\ " + dot + "      Word : base", 79),
        framed("\\ " + dot + "     Stack :", 79),
        framed("\\ Description :", 79),
        framed("\\ " + dot, 79),
        framed("\\ " + dot + "   Callers : callee:2", 79),
        framed("\\ " + dot + "     Calls :", 79),
        rule(79),
    };
    expected.insert(expected.end(), base_header.begin(), base_header.end());
    EXPECT_EQ(lines_of(0), expected);
    const BufferRecord& b = buffer(0);
    EXPECT_EQ(b.line_count, uint32_t(expected.size()));
    // The buffer is marked as changed, so that the new lists count as unsaved text.
    EXPECT_EQ(b.modified, 0xFF);
    EXPECT_EQ(b.line_number, 0u) << "the cursor at the start of the text";
    // The line the cursor was on no longer exists, so pointer, number and line buffer must all
    // have gone back to the first line together.
    EXPECT_EQ(b.current_line, b.text);
    EXPECT_EQ(std::string(editor_state.line_buffer, 79), rule(79)) << "the first line in the line buffer";
    // The words below the header moved down with their lines.
    EXPECT_EQ(word("base")->SrcLine, 11);
    EXPECT_EQ(word("callee")->SrcLine, 12);
    // Guards the buffer memory after a text that has grown in place among its neighbours.
    expect_memory_consistent();
}

TEST_F(Update, At132ColumnsTheLinesAre130CharactersWide) {
    variable_cell(var_cols) = 132;
    open_source(source(130));
    EXPECT_EQ(update(), "\r\nAnalyse H.FTH..   done");
    std::vector<std::string> lines = lines_of(0);
    ASSERT_GE(lines.size(), 11u);
    // Six entries, one of them with its count, end at 15 + 5 * 17 + 19 = 119. A seventh would end
    // at 136, beyond the limit of 127.
    EXPECT_EQ(lines[5], framed("\\ " + dot +
                                   "   Callers : caller_number_01 caller_number_02 caller_number_03 "
                                   "caller_number_04 caller_number_05:2 caller_number_06",
                               130));
    EXPECT_EQ(lines[6], framed(more(" caller_number_07 caller_number_08 caller_number_09 caller_number_10 "
                                    "caller_number_11 caller_number_12"),
                               130));
    EXPECT_EQ(lines[7], framed("\\ " + dot + "     Calls : base:2", 130));
    EXPECT_EQ(lines[8], rule(130));
    EXPECT_EQ(lines[9], ": base ;");
    // The definitions keep their place because the wide form needs two Callers lines and one Calls
    // line, as many as the old lists had.
    EXPECT_EQ(word("base")->SrcLine, 9) << "three old lines, three new";
    // A header of the 80-column form is found too, and written in the
    // form of the screen.
    variable_cell(var_cols) = 80;
    EXPECT_EQ(update(), "\r\nAnalyse H.FTH..   done");
    lines = lines_of(0);
    EXPECT_EQ(lines[5].size(), 79u);
    EXPECT_EQ(lines[9], framed("\\ " + dot + "     Calls : base:2", 79));
}

// An entry may end at column 76 (127 in the wide form); one that would
// end a column further begins a continuation line.
TEST_F(Update, AnEntryEndingAtTheLimitStaysOnItsLine) {
    struct Form {
        int cols;
        size_t width;
        std::vector<size_t> fitting;  // name lengths whose entries end at the limit
    };
    // An entry is a blank and a name. At 80 columns 15 + 33 + 28 = 76, at 132 columns 15 + 3 * 33
    // + 13 = 127: both are the width less 3.
    const Form forms[] = {{80, 79, {32, 27}}, {132, 130, {32, 32, 32, 12}}};
    for (const Form& f : forms) {
        variable_cell(var_cols) = f.cols;
        // t1's callers end exactly at the limit; t2's last one a column past.
        std::vector<std::string> lines, names[2];
        // Target 0 gets the names that just fit, target 1 the same lengths with the last one a
        // character longer.
        for (int t = 0; t < 2; ++t) {
            std::string target = "t" + std::to_string(t) + "_" + std::to_string(f.cols);
            std::vector<std::string> header{rule(f.width), framed("\\ " + dot + "      Word : " + target, f.width),
                                            framed("\\ " + dot + "     Stack :", f.width),
                                            framed("\\ Description :", f.width), framed("\\ " + dot, f.width),
                                            framed("\\ " + dot + "   Callers :", f.width),
                                            framed("\\ " + dot + "     Calls :", f.width), rule(f.width)};
            lines.insert(lines.end(), header.begin(), header.end());
            lines.push_back(": " + target + " ;");
            for (size_t i = 0; i < f.fitting.size(); ++i) {
                // The comparison adds 1 for the last name of the second target and 0 for the
                // others.
                size_t length = f.fitting[i] + (t == 1 && i + 1 == f.fitting.size());
                std::string name(length, char('a' + i));
                // The repeated letter tells the names of one list apart; these two characters keep
                // them distinct between the targets and between the two forms. With a name used
                // twice, a later definition would take the place of an earlier one and the lists
                // would mix. For 80 the second letter is 'd', for 132 it is 'g'.
                name[0] = char('a' + t), name[1] = char('a' + f.cols % 7);
                names[t].push_back(name);
                // One call per caller, since a count behind the name would lengthen the entry and
                // spoil the sums.
                lines.push_back(": " + name + " " + target + " ;");
            }
        }
        compile(std::to_string(f.cols) + ".FTH", lines);
        // A buffer for each form, so the wide file does not replace the narrow one.
        editor_state.current = f.cols == 80 ? 1 : 2;
        ASSERT_EQ(load_file(std::to_string(f.cols).c_str(), false), LoadResult::loaded);
        update();
        std::vector<std::string> got = lines_of(editor_state.current);
        std::string all;
        for (const std::string& n : names[0]) all += " " + n;
        // Checks the lengths chosen in forms before the result: if they did not add up to the
        // limit, the comparisons below would test something else.
        ASSERT_EQ(15 + all.size(), f.width - 3u) << "up to the limit";
        EXPECT_EQ(got[5], framed("\\ " + dot + "   Callers :" + all, f.width)) << f.cols;
        EXPECT_EQ(got[6], framed("\\ " + dot + "     Calls :", f.width)) << f.cols;
        std::string most;
        for (size_t i = 0; i + 1 < names[1].size(); ++i) most += " " + names[1][i];
        // Eight header lines, one target and its callers come before it; the first header has kept
        // its length because its list fits on one line. At 80 columns that is 9 + 2 = 11.
        size_t t2 = 9 + f.fitting.size();  // its header's first line
        EXPECT_EQ(got[t2 + 5], framed("\\ " + dot + "   Callers :" + most, f.width)) << f.cols;
        EXPECT_EQ(got[t2 + 6], framed(more(" " + names[1].back()), f.width)) << f.cols;
        // One line further than in the first header, because of the continuation line.
        EXPECT_EQ(got[t2 + 7], framed("\\ " + dot + "     Calls :", f.width)) << f.cols;
    }
}

TEST_F(Update, OnlyResidentBuffersWithAFileAreAnalysed) {
    variable_cell(var_cols) = 80;
    open_source(source(79));
    put("G.FTH", "no headers here\r\n");
    // The same outdated headers as in H.FTH, so update would have something to change in this
    // buffer if it did not pass it over.
    put("U.FTH", text_of_lines(source(79)));
    editor_state.current = 1;
    ASSERT_EQ(load_file("U", false), LoadResult::loaded);
    std::string unnamed = text_of(1);
    // With both names empty the buffer keeps its text but has no file. The copy of the text is
    // taken before, for the comparison afterwards.
    buffer(1).file_name[0] = buffer(1).short_name[0] = 0;
    editor_state.current = 2;
    ASSERT_EQ(load_file("G", false), LoadResult::loaded);
    load_line();
    // The buffers come in the order of their numbers, not beginning with the current one, which is
    // 2. G.FTH has no header and so gets no dot.
    EXPECT_EQ(update(), "\r\nAnalyse H.FTH..   done\r\nAnalyse G.FTH   done");
    EXPECT_EQ(text_of(1), unnamed);
    EXPECT_EQ(buffer(1).modified, 0);
    EXPECT_EQ(buffer(2).modified, 0xFF) << "marked even without a header";
    EXPECT_EQ(editor_state.current, 2) << "the current buffer stays";
    // load_line had put this line into the line buffer before update; it must be there again after
    // the work on the other buffer.
    EXPECT_EQ(std::string(editor_state.line_buffer, 15), "no headers here");
}

// Headers at the edges of a text: on its first line, and ending it (the
// file without its last CR LF, or without the Calls line).
TEST_F(Update, HeadersAtTheEdgesOfTheText) {
    variable_cell(var_cols) = 80;
    // The parameter last is the number of lines kept of six: 5 drops the Calls line, and 4 drops
    // both lists, which the expected text uses to add the new ones.
    auto header = [](const char* word, size_t last) {
        std::vector<std::string> h{framed("\\ " + dot + "      Word : " + word, 79),
                                   framed("\\ " + dot + "     Stack :", 79), framed("\\ Description :", 79),
                                   framed("\\ " + dot, 79), framed("\\ " + dot + "   Callers : stale", 79),
                                   framed("\\ " + dot + "     Calls : stale", 79)};
        h.resize(last);
        return h;
    };
    struct Case {
        const char* what;
        bool header_first;
        size_t header_lines;
        bool last_crlf;
    };
    const Case cases[] = {
        {"a header on the first line", true, 6, true},
        {"a header ending the text", false, 6, true},
        {"a header ending a file without its last CR LF", false, 6, false},
        {"a Callers line ending the text", false, 5, true},
        {"a Callers line ending a file without its last CR LF", false, 5, false},
    };
    // Numbers the words, the file and the buffer of a case, so that an earlier case's definitions
    // do not add callers to a later one.
    int n = 0;
    for (const Case& c : cases) {
        std::string base = "b" + std::to_string(n), user = "u" + std::to_string(n);
        // The user calls base twice, so the expected entry is the name with ":2".
        std::vector<std::string> defs{": " + base + " ;", ": " + user + " " + base + " " + base + " ;"};
        std::vector<std::string> lines = header(base.c_str(), c.header_lines);
        if (c.header_first) lines.insert(lines.end(), defs.begin(), defs.end());
        else lines.insert(lines.begin(), defs.begin(), defs.end());
        std::string file = text_of_lines(lines);
        // Takes off the last CR and LF and leaves the last line without an end of its own.
        if (!c.last_crlf) file.resize(file.size() - 2);
        std::string name = "E" + std::to_string(n) + ".FTH";
        put(name, file);
        // The file is written with put and loaded by name because its exact last bytes matter, and
        // a list of lines cannot say that the last CR LF is absent.
        interpret("s\" " + name + "\" \"load");
        editor_state.current = n;
        ASSERT_EQ(load_file(name.c_str(), false), LoadResult::loaded) << c.what;
        std::string printed = update();
        EXPECT_NE(printed.find("Analyse " + name + ".   done"), std::string::npos) << c.what << printed;
        std::vector<std::string> expected = header(base.c_str(), 4);
        // Both list lines are expected whatever the case began with: a missing Calls line is
        // added, and a missing last CR LF is completed.
        expected.push_back(framed("\\ " + dot + "   Callers : " + user + ":2", 79));
        expected.push_back(framed("\\ " + dot + "     Calls :", 79));
        if (c.header_first) expected.insert(expected.end(), defs.begin(), defs.end());
        else expected.insert(expected.begin(), defs.begin(), defs.end());
        EXPECT_EQ(lines_of(n), expected) << c.what;
        EXPECT_EQ(buffer(n).line_count, uint32_t(expected.size())) << c.what;
        // The end mark must still be the last byte after lines were put in right before it, and
        // the size counts it.
        EXPECT_EQ(text_of(n).back(), '\x1A') << c.what;
        EXPECT_EQ(text_of(n).size(), size_t(buffer(n).size)) << c.what;
        ++n;
    }
    expect_memory_consistent();
}

// In a child, the error ends update; what it leaves of buffer 1 is written
// out as the child ends.
struct Leftover {
    // The state of buffer 1 as the child ended, taken apart by update_in_child. counted_lines is
    // found by walking the text, so that it can be held against the record's own line_count.
    std::string report, text;
    bool modified;
    uint32_t line_count, counted_lines, line_number;
    int current;
};
// Set in the child before the hook is registered, since dump_buffer takes no argument.
inline int dump_fd = -1;
void dump_buffer() {
    const BufferRecord& b = buffer(0);
    uint32_t counted = 0;
    // Steps over each line and its CR LF up to the end mark. It does not use line_count, so a
    // count that was not kept in step with the text shows up.
    for (uint32_t a = b.text; at(a)[0] != end_mark; a += line_length(a) + 2) ++counted;
    // Bytes 1, 2 and 3 frame the dump: the text lies between the first two, then come the flag,
    // three numbers and the current buffer. The text is written by its size, so its end mark is
    // included.
    std::string s = "\x01" + std::string(reinterpret_cast<const char*>(uintptr_t(b.text)), b.size) + "\x02" +
                    (b.modified == flag_on ? "M " : "- ") + std::to_string(b.line_count) + " " +
                    std::to_string(counted) + " " + std::to_string(b.line_number) + " " +
                    std::to_string(editor_state.current) + "\x03";
    if (write(dump_fd, s.data(), s.size()) < 0) return;
}
Leftover update_in_child() {
    ChildRun run = run_in_child([] {
        dump_fd = child_output::fd;
        // Registered before update runs, because the error ends the child and nothing after
        // interpret would be reached.
        platform::register_restore(dump_buffer);
        EditorSourceFixture::interpret("update");
    });
    // Zeroed, so that a return without a dump gives defined values.
    Leftover left{};
    size_t start = run.output.find('\x01'), middle = run.output.find('\x02'), end = run.output.find('\x03');
    if (start == std::string::npos || middle == std::string::npos || end == std::string::npos) {
        // ADD_FAILURE and a return, since ASSERT cannot be used in a function that returns a
        // value.
        ADD_FAILURE() << "no dump in " << run.output;
        return left;
    }
    // What was printed before and after the dump is joined, so a test need not know whether the
    // message or the dump came first.
    left.report = run.output.substr(0, start) + run.output.substr(end + 1);
    left.text = run.output.substr(start + 1, middle - start - 1);
    std::string state = run.output.substr(middle + 1, end - middle - 1);
    left.modified = state[0] == 'M';
    unsigned lines, counted, number;
    int current;
    // Skips the flag and its blank: from "M 32 32 26 0" it reads the four numbers.
    std::sscanf(state.c_str() + 2, "%u %u %u %d", &lines, &counted, &number, &current);
    left.line_count = lines, left.counted_lines = counted, left.line_number = number, left.current = current;
    return left;
}

TEST_F(Update, AHeaderWithoutItsCallersLineIsError102AtItsWordLine) {
    variable_cell(var_cols) = 80;
    std::vector<std::string> lines = source(79);
    // The header of base (its Word line is line 25 from 1, 27 once the
    // header before it has grown by two lines) loses its Callers line.
    lines.erase(lines.begin() + 28);
    // Index 28 was the Callers line: the header of base starts at 23 and Callers is its sixth
    // line.
    open_source(lines);
    Leftover left = update_in_child();
    EXPECT_NE(left.report.find("\r\nAnalyse H.FTH."), std::string::npos) << left.report;
    EXPECT_NE(left.report.find("base (line #27) : Invalid word header, can't update callers/calleds"),
              std::string::npos)
        << left.report;
    EXPECT_EQ(left.report.find("done"), std::string::npos);
    EXPECT_NE(left.text.find(framed("\\ " + dot + "   Callers : caller_number_01 caller_number_02 caller_number_03",
                                    79)),
              std::string::npos)
        << "the header before it stays updated";
    EXPECT_EQ(left.text.find("stale"), std::string::npos);
    EXPECT_TRUE(left.modified);
    EXPECT_EQ(left.line_count, left.counted_lines) << "a whole text";
    EXPECT_EQ(left.text.back(), '\x1A');
    // The same line as #27 in the report, counted from 0.
    EXPECT_EQ(left.line_number, 26u) << "the cursor on the faulty header (moved by the first)";
    EXPECT_EQ(left.current, 0);
}

TEST_F(Update, AHeaderOfAWordNotDefinedIsError91) {
    variable_cell(var_cols) = 80;
    std::vector<std::string> lines = source(79);
    lines[1] = framed("\\ " + dot + "      Word : nosuch", 79);
    open_source(lines);
    Leftover left = update_in_child();
    // The word is looked up after its old lists have been taken out, as the text left behind
    // shows.
    EXPECT_NE(left.report.find("nosuch : Word not defined"), std::string::npos) << left.report;
    EXPECT_EQ(left.report.find("done"), std::string::npos);
    // Its old lists are gone, the fresh lines empty; the next header is
    // untouched.
    EXPECT_EQ(left.text.find("stale"), std::string::npos);
    EXPECT_NE(left.text.find(framed("\\ " + dot + "   Callers :", 79) + "\r\n" +
                             framed("\\ " + dot + "     Calls :", 79) + "\r\n" + rule(79) + "\r\n: base ;"),
              std::string::npos);
    EXPECT_EQ(left.line_count, left.counted_lines);
    // Three old list lines were replaced by two empty ones, so one line fewer remains.
    EXPECT_EQ(left.line_count, uint32_t(lines.size() - 1));
    // The cursor is on the Word line of the first header, index 1.
    EXPECT_EQ(left.line_number, 1u);
}

// An error in a later buffer: the buffers before it stay updated, the flag
// and the current buffer are as they were, the faulty text whole.
TEST_F(Update, AnErrorInALaterBufferLeavesTheFlagAndTheEarlierBuffers) {
    variable_cell(var_cols) = 80;
    open_source(source(79));
    // Its last line is a Word line.
    std::vector<std::string> cut{": late ;", rule(79), framed("\\ " + dot + "      Word : late", 79)};
    // Written and opened but not compiled, so late is not a defined word either; the error
    // reported is still the one about the header.
    put("L.FTH", text_of_lines(cut));
    editor_state.current = 3;
    ASSERT_EQ(load_file("L", false), LoadResult::loaded);
    // Neither the updated buffer 0 nor the faulty buffer 3 is current, so a current buffer not put
    // back after the error would show.
    editor_state.current = 2;
    load_line();
    ChildRun run = run_in_child([] {
        sys.EditorActive = 0;
        platform::register_restore([] {
            // A dump of its own, because here buffer 3 and the flag count, which dump_buffer does
            // not write.
            std::string s = "\x01" + std::to_string(sys.EditorActive) + " " + std::to_string(editor_state.current) +
                            " " + std::to_string(buffer(3).line_count) + " " + std::to_string(buffer(3).size) + " " +
                            std::to_string(buffer(3).line_number) + " " + std::to_string(buffer(0).modified) + "\x02";
            if (write(child_output::fd, s.data(), s.size()) < 0) return;
        });
        EditorSourceFixture::interpret("update");
    });
    EXPECT_NE(run.output.find("\r\nAnalyse H.FTH..   done\r\nAnalyse L.FTH"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("late (line #3) : Invalid word header"), std::string::npos) << run.output;
    size_t start = run.output.find('\x01'), end = run.output.find('\x02');
    ASSERT_NE(end, std::string::npos) << run.output;
    unsigned active, current, lines, size, number, modified;
    // The ASSERT on the count of six makes sure that every variable compared below has been read.
    ASSERT_EQ(std::sscanf(run.output.c_str() + start + 1, "%u %u %u %u %u %u", &active, &current, &lines, &size,
                          &number, &modified),
              6);
    EXPECT_EQ(active, 0u);
    EXPECT_EQ(current, 2u);
    EXPECT_EQ(lines, 3u);
    // The text as it was, with one byte for the end mark: nothing was taken out of the faulty
    // header.
    EXPECT_EQ(size, uint32_t(text_of_lines(cut).size() + 1));
    EXPECT_EQ(number, 2u) << "the cursor on the Word line";
    EXPECT_EQ(modified, 0xFFu);
}

// 8 KB of buffer memory, nearly all of it buffer 1's, and no other buffer
// to swap out.
class TightUpdate : public Update {
public:
    // The 8 is the size of the buffer memory in KB, handed on to the fixture.
    TightUpdate() : Update(8) {}
};

TEST_F(TightUpdate, AHeaderThatCannotGrowIsLeftAsItWas) {
    variable_cell(var_cols) = 80;
    std::vector<std::string> lines = source(79);
    // Begins at 1 for the end mark; each line adds its length and the CR LF, which makes 102 for a
    // filler line of 100. The fillers begin with a backslash and a blank, a comment to the
    // compiler.
    size_t size = 1;
    for (const std::string& l : lines) size += l.size() + 2;
    while (size + 102 < 7160) lines.push_back("\\ " + std::string(98, 'x')), size += 102;
    // The header of callee needs two more lines of 79 characters with their CR LFs, 162 bytes. The
    // filling stops at 7058 bytes or more, and 7058 + 162 is beyond 7168.
    ASSERT_GE(size + 162, 7168u) << "two more lines do not fit its capacity";
    open_source(lines);
    // Seven of the 8 KB. The sums above rest on this capacity, so a change in how buffers are
    // sized fails here first.
    ASSERT_EQ(buffer(0).capacity, 7168u);
    std::string before = text_of(0);
    Leftover left = update_in_child();
    EXPECT_NE(left.report.find("H.FTH : Allot failed: out of memory"), std::string::npos) << left.report;
    // Byte for byte the old text, the stale lists included: the room must be obtained before the
    // old lines are taken out.
    EXPECT_EQ(left.text, before);
    EXPECT_EQ(left.line_count, left.counted_lines);
}

}  // namespace
