// Write-Line and Read-Line with the separators a program sets in LineSep$,
// lines longer than the string, a separator cut by the end of a read, the
// empty separator; and the checks that raise errors in the file words.
#include <functional>

#include "tests/support/file_fixture.h"

namespace {

using namespace kalvo;
using kalvo::testing::file_line;
using kalvo::testing::FileFixture;
using kalvo::testing::Stack;

class LineWords : public FileFixture {
public:
    // The lines Read-Line gives, max bytes at a time, until one comes back
    // empty with the end-of-file flag set (at most 20).
    std::vector<std::string> read_lines(int32_t handle, int32_t max) {
        std::vector<std::string> lines;
        file_line.set("", 255);
        for (int n = 0; n < 20; ++n) {
            int32_t length = result("Read-Line", {handle, file_line.address(), max});
            EXPECT_EQ(status(), 0);
            if (length < 0) break;
            EXPECT_EQ(length, int32_t(file_line.header.length));
            EXPECT_EQ(file_line.body[length], 0);
            if (length == 0 && run("?eof", {handle}) == Stack{255}) break;
            lines.push_back(file_line.text());
        }
        return lines;
    }
    std::vector<std::string> lines_of(const std::string& content, const std::string& separator, int32_t max) {
        put("LINES.TXT", content);
        set_line_separator(separator);
        int32_t h = open("LINES.TXT", file_mode_read_only);
        std::vector<std::string> lines = read_lines(h, max);
        run("Close-File", {h});
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(LineWords, ReadLineWithCrLf) {
    EXPECT_EQ(lines_of("abc\r\nde", "\r\n", 80), (Lines{"abc", "de"}));
    EXPECT_EQ(lines_of("abc\r\n\r\nde\r\n", "\r\n", 80), (Lines{"abc", "", "de"}));
}

TEST_F(LineWords, ReadLineWithLf) {
    EXPECT_EQ(lines_of("abc\nde\n", "\n", 80), (Lines{"abc", "de"}));
    // A carriage return is text to a line-feed separator.
    EXPECT_EQ(lines_of("abc\r\nde", "\n", 80), (Lines{"abc\r", "de"}));
}

// A line longer than max comes in parts of max bytes; a separator cut by the
// end of a read is consumed as far as it matched, and its rest starts the
// next line.
TEST_F(LineWords, LinesLongerThanTheReadComeInParts) {
    EXPECT_EQ(lines_of("abcdefgh\r\nij", "\r\n", 4), (Lines{"abcd", "efgh", "", "ij"}));
    EXPECT_EQ(lines_of("ab\r\ncd", "\r\n", 3), (Lines{"ab", "\ncd"}));
}

TEST_F(LineWords, ReadLineLeavesThePositionAfterTheSeparator) {
    put("LINES.TXT", "abc\r\nde");
    set_line_separator("\r\n");
    int32_t h = open("LINES.TXT", file_mode_read_only);
    file_line.set("", 80);
    EXPECT_EQ(result("Read-Line", {h, file_line.address(), 80}), 3);
    EXPECT_EQ(result("File-Position", {h}), 5);
}

TEST_F(LineWords, WithAnEmptySeparatorReadLineGivesNothingAndStays) {
    put("LINES.TXT", "abc\r\nde");
    int32_t h = open("LINES.TXT", file_mode_read_only);
    file_line.set("", 80);
    EXPECT_EQ(result("Read-Line", {h, file_line.address(), 80}), 0);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(result("File-Position", {h}), 0);
    EXPECT_EQ(run("?eof", {h}), Stack{0});
}

// A zero byte ends a line and is consumed with it, so that the next read
// goes on after it.
TEST_F(LineWords, AZeroByteEndsALine) {
    EXPECT_EQ(lines_of(std::string("ab\0cd\r\nef", 9), "\r\n", 80), (Lines{"ab", "cd", "ef"}));
    EXPECT_EQ(lines_of(std::string("ab\r\0cd", 6), "\r\n", 80), (Lines{"ab", "cd"}));
}

TEST_F(LineWords, WriteLineWritesTheTextThenTheSeparator) {
    set_line_separator("\r\n");
    int32_t h = open("OUT.TXT", file_mode_write_only);
    EXPECT_EQ(result("Write-Line", {h, name("abc")}), 5);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(result("Write-Line", {h, name("")}), 2);
    set_line_separator("\n");
    EXPECT_EQ(result("Write-Line", {h, name("de")}), 3);
    set_line_separator("");
    EXPECT_EQ(result("Write-Line", {h, name("fg")}), 2);
    EXPECT_EQ(content("OUT.TXT"), "abc\r\n\r\nde\nfg");
}

// An empty text or separator writes nothing, so a line rewritten inside a
// file keeps what follows it (a write of 0 bytes would cut the file there).
TEST_F(LineWords, AnEmptyPartOfALineDoesNotCutTheFile) {
    struct Case {
        std::string text, separator;
        int32_t written;
        std::string after;
    } cases[] = {
        {"", "\r\n", 2, "01\r\n456789"},
        {"ab", "", 2, "01ab456789"},
        {"", "", 0, "0123456789"},
    };
    for (const Case& c : cases) {
        put("TEN.BIN", "0123456789");
        set_line_separator(c.separator);
        int32_t h = open("TEN.BIN", file_mode_read_write);
        result("Reposition-File", {h, seek_from_start, 2});
        EXPECT_EQ(result("Write-Line", {h, name(c.text)}), c.written);
        EXPECT_EQ(status(), 0);
        run("Close-File", {h});
        EXPECT_EQ(content("TEN.BIN"), c.after) << c.written;
    }
    // With nothing to write, a handle that is not open still fails.
    EXPECT_EQ(result("Write-Line", {12, name("")}), -1);
    EXPECT_EQ(status(), 6);
}

TEST_F(LineWords, ReadLineOfAHandleNotOpen) {
    set_line_separator("\r\n");
    file_line.set("", 80);
    EXPECT_EQ(result("Read-Line", {12, file_line.address(), 80}), -1);
    EXPECT_EQ(status(), 6);
    EXPECT_EQ(result("Write-Line", {12, name("x")}), -1);
    EXPECT_EQ(status(), 6);
}

// The checks that do raise: the parameter count, the strings, Read-Line's
// fixed string and its length.
struct Raising {
    const char* what;
    const char* word;
    std::function<Stack()> input;
    int error;
};

TEST_F(LineWords, TheirOwnChecksRaiseErrors) {
    auto fixed = [](uint32_t max) { return file_line.set("", max); };
    const int32_t nowhere = 0x1234;
    const Raising cases[] = {
        {"Read-Line into a dynamic string", "Read-Line", [] { return Stack{6, file_line.set("", 80, 16), 10}; },
         err_not_fixed_string},
        {"Read-Line past the string's maximum", "Read-Line", [&] { return Stack{6, fixed(10), 11}; },
         err_string_overflow},
        {"Read-Line of a negative count", "Read-Line", [&] { return Stack{6, fixed(10), -1}; }, err_string_overflow},
        {"Read-Line into no string", "Read-Line", [&] { return Stack{6, nowhere, 10}; }, err_memory},
        {"Read-Line into a broken header", "Read-Line",
         [&] {
             int32_t s = fixed(10);
             file_line.header.length = 11;
             return Stack{6, s, 5};
         },
         err_not_a_string},
        {"Write-Line of no string", "Write-Line", [&] { return Stack{6, nowhere}; }, err_memory},
        {"Open-File of no string", "Open-File", [&] { return Stack{nowhere, 0}; }, err_memory},
        {"Delete-File of no string", "Delete-File", [&] { return Stack{nowhere}; }, err_memory},
        {"?FileExist of no string", "?FileExist", [&] { return Stack{nowhere}; }, err_memory},
    };
    for (const Raising& c : cases) {
        SCOPED_TRACE(c.what);
        auto child = kalvo::testing::run_in_child([&] { run(c.word, c.input()); });
        kalvo::testing::expect_error(child, c.error);
    }
}

TEST_F(LineWords, EveryWordChecksItsParameterCount) {
    const std::pair<const char*, int> words[] = {
        {"Open-File", 2},  {"Close-File", 1},      {"Emit-File", 2},     {"Write-File", 3},
        {"Read-File", 3},  {"Write-Line", 2},      {"Read-Line", 3},     {"?eof", 1},
        {"Reposition-File", 3}, {"File-Position", 1}, {"File-Size", 1}, {"Delete-File", 1},
        {"?FileExist", 1},
    };
    for (const auto& [word, params] : words) {
        SCOPED_TRACE(word);
        auto child = kalvo::testing::run_in_child([&] { run(word, Stack(size_t(params - 1), 6)); });
        kalvo::testing::expect_error(child, err_stack_underflow);
    }
    for (const char* word : {"FileIOStatus", "R/O", "SeekEnd"}) {
        SCOPED_TRACE(word);
        auto child = kalvo::testing::run_in_child([&] { run(word, Stack(size_t(param_stack_cells - 1), 0)); });
        kalvo::testing::expect_error(child, err_stack_overflow);
    }
}

}  // namespace
