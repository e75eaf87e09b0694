// The inspection words, byte for byte: dump in both of its forms, .dump,
// infos before and after dust, mem, limits and pmode, and what they do with
// bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/data_dictionary.h"
#include "kernel/forth_stack.h"
#include "tests/support/tools_session.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Runs lines of input through a ToolsSession and compares what they print with text that the
// helpers here rebuild from the same memory and the same sys counters. Addresses and sizes differ
// with the state of the dictionary, so the expected text is worked out while the test runs, after
// the definitions and allotments it depends on. Errors and processor exceptions are provoked
// through lines_in_child, whose result carries the error and the output.
std::string hex(uint32_t v, int digits = 0) {
    char s[16];
    // The width comes from digits: hex(16, 4) gives "0010", and the default of 0 gives "10"
    // without padding.
    std::snprintf(s, sizeof s, "%0*X", digits, v);
    return s;
}
// Pads on the left. Text already wider than the column is returned whole, so a large number is not
// cut.
std::string right(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A block of 32 bytes holding 0xA0 .. 0xBF.
uint32_t pattern_block(ToolsSession& s) {
    s.line(": holder ;");
    Allotted block = allot_record(32, BlockKind::plain);
    // Each byte tells its own offset, which makes a shifted or repeated line visible: the second
    // dump line has to start with B0.
    for (uint32_t i = 0; i < 32; ++i) *reinterpret_cast<uint8_t*>(uintptr_t(block.address + i)) = uint8_t(0xA0 + i);
    return block.address;
}

// A dump line of count bytes from first (the dump starting at start).
std::string dump_line(uint32_t start, uint32_t first, uint32_t count) {
    // The offset counts from the start of the dump, not of the line. Memory is read at the time of
    // this call, so it must still hold the same bytes when the word under test runs.
    std::string line = "\r\n" + hex(first) + ": " + hex(first - start, 4) + ": ";
    for (uint32_t i = 0; i < count; ++i) {
        line += hex(*reinterpret_cast<const uint8_t*>(uintptr_t(first + i)), 2) + " ";
        // Depends on the position alone, so a line of exactly eight bytes ends with the wider gap
        // too.
        if (i == 7) line += "  ";
    }
    return line;
}

TEST(Dump, ALengthOrALastAddressGiveTheSameLines) {
    ToolsSession s;
    uint32_t a = pattern_block(s);
    const std::string one_line = dump_line(a, a, 16);
    // Checks the helper against a literal, since an error in it could otherwise hide the same
    // error in dump. The 50 characters are 16 bytes of 3 each and the 2 extra blanks in the
    // middle.
    EXPECT_EQ(one_line.substr(one_line.size() - 50),
              "A0 A1 A2 A3 A4 A5 A6 A7   A8 A9 AA AB AC AD AE AF ");
    struct Case {
        // Either a length or the address of the last byte, inclusive: 20 and a + 19 both give a
        // full line and one of 4 bytes, and x equal to a gives a single byte.
        uint32_t x;
        std::string expected;
    } cases[] = {
        {16, one_line},
        {a + 15, one_line},
        {a, dump_line(a, a, 1)},
        {20, one_line + dump_line(a, a + 16, 4)},
        {a + 19, one_line + dump_line(a, a + 16, 4)},
        {0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(s.out(std::to_string(a) + " " + std::to_string(c.x) + " dump"), c.expected);
        // Holds for the length 0 as well, where nothing is printed but the arguments must still be
        // taken.
        EXPECT_EQ(param_depth(), 0u) << "both arguments go";
    }
    EXPECT_NE(dump_line(a, a + 16, 4).find(": 0010: B0 B1 B2 B3 "), std::string::npos);
}

TEST(Dump, DotDumpShowsAWordsCode) {
    ToolsSession s;
    s.line(": sq dup * ;");
    const WordRecord& sq = s.word("sq");
    std::string expected;
    // The last line holds what remains of Size, so a word of 20 bytes would give lines of 16 and
    // 4.
    for (uint32_t at = sq.Code; at < sq.Code + sq.Size; at += 16)
        expected += dump_line(sq.Code, at, std::min<uint32_t>(16, sq.Code + sq.Size - at));
    EXPECT_EQ(s.out(".dump sq"), expected);
    std::string dup = s.out(".dump dup");
    // For a built-in word only the start of the first line is compared: its code address with
    // offset 0.
    EXPECT_EQ(dup.rfind("\r\n" + hex(s.word("dup").Code) + ": 0000: ", 0), 0u) << dup;
}

TEST(Dump, BadInput) {
    // An empty culprit stands for the errors where no word is to be named. The lines with a colon
    // try to compile the words into a definition, which must be refused.
    struct Case {
        const char* line;
        int error;
        const char* culprit;
    } cases[] = {
        {"5 dump", err_stack_underflow, ""},  // whatever ?safe says
        {".dump", err_no_word_name, ""},
        {".dump nosuch", err_word_not_defined, "nosuch"},
        {": x .dump ;", err_not_compilable, ".dump"},
        {": x mem ;", err_not_compilable, "mem"},
        {": x limits ;", err_not_compilable, "limits"},
        {": x infos ;", err_not_compilable, "infos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        expect_error(lines_in_child({c.line}), c.error, c.culprit);
    }
}

// Memory that is not mapped: the processor's page fault, reported before
// any line of the dump is printed.
TEST(Dump, AnAddressOutsideMappedMemoryIsAProcessorException) {
    // A low address, a 16-byte range across 0x24000000, and the last 16 bytes of the 32-bit space,
    // 0xFFFFFFF0 to 0xFFFFFFFF, where an end address plus one would wrap to 0.
    for (const char* line : {"100 16 dump", "0x23FFFFF8 0x24000007 dump", "-16 -1 dump"}) {
        SCOPED_TRACE(line);
        ChildRun run = lines_in_child({line});
        expect_error(run, err_int_e);
        EXPECT_EQ(run.output.find(": 0000: "), std::string::npos) << run.output;
    }
}

TEST(Infos, TheProgramsSizesAndWhatDustWouldRecover) {
    ToolsSession s;
    // The part about dust appears only when there is something to recover, so a salvage of 0
    // leaves it out.
    auto expected = [](uint32_t code, uint32_t data, uint32_t salvage) {
        std::string text = "\r\nCode size :" + right(std::to_string(code), 9) + "\r\nData size :" +
                           right(std::to_string(data), 9);
        if (salvage) text += "  (recoverable with DUST:" + right(std::to_string(salvage), 9) + ")";
        return text;
    };
    EXPECT_EQ(s.out("infos"), expected(0, 0, 0));
    s.line(": holder 1 2 + ;");
    // Must be taken after holder is defined. infos counts from the end of the system's own code,
    // which is why a fresh session shows 0.
    uint32_t code = sys.CodeHere - sys.SystemCodeEnd;
    Allotted first = allot_record(40, BlockKind::plain);
    allot_record(8, BlockKind::plain);
    unallot(first.record);  // not the lowest block: it waits for dust
    // The released 40 bytes still count as used, so the data size is 40 + 8 = 48 with 40
    // recoverable. After dust only the 8 remain.
    EXPECT_EQ(s.out("infos"), expected(code, 48, 40));
    s.line("dust");
    EXPECT_EQ(s.out("infos"), expected(code, 8, 0));
    s.line("hex");
    // The sizes follow the current number base, unlike those of limits. The code size is
    // unchanged, as dust recovered data alone.
    EXPECT_EQ(s.out("infos"), "\r\nCode size :" + right(hex(code), 9) + "\r\nData size :        8");
}

std::string hex8(uint32_t v) { return hex(v, 8) + " "; }

// The end address is inclusive, so callers pass start + size - 1. A percentage of one digit gets a
// leading blank.
std::string area(const std::string& label, uint32_t start, uint32_t end, const char* kind, uint32_t amount,
                 uint64_t percent) {
    return "\r\n" + label + "Area = " + hex8(start) + "- " + hex8(end) + kind + hex8(amount) + " (" +
           right(std::to_string(percent), 2) + "%)";
}

TEST(Mem, EveryAreaWithItsUse) {
    ToolsSession s;
    s.line(": a ; : b a ; variable v");
    // The gap between the two dictionaries: code grows up from CodeBase and data down from
    // AreaTop. The percentages of both are taken of this gap, not of the whole area.
    uint32_t free = sys.AreaTop - sys.DataUsed - sys.CodeBase - sys.CodeHere;
    // Percentages are rounded down: 7 entries of 45 bytes are 315 of 2250, printed as 14%, and 10
    // of the 50000 bytes for cross references give 0%. The 64-bit casts keep the product with 100
    // from overflowing.
    std::string expected =
        area("            Vocabulary: ", sys.VocArea, sys.VocArea + 2249, "   Used = ", 7 * 45, 7 * 45 * 100 / 2250) +
        area("      Names Infos Area: ", sys.NiaArea, sys.NiaArea + 167999, "   Used = ", sys.NiaUsed,
             sys.NiaUsed * 100 / 168000) +
        area("Words cross references: ", sys.CrossRefWords, sys.CrossRefWords + 49999, "   Used = ", 10, 0) +
        area("   Data Directory Area: ", sys.DdirArea, sys.DdirArea + sys.DdirUsed - 1, "   Used = ", sys.DdirUsed,
             sys.DdirUsed * 100 / 24576) +
        area("        Code Dict Area: ", sys.CodeBase, sys.CodeBase + sys.CodeHere - 1, "   Size = ", sys.CodeHere,
             uint64_t(sys.CodeHere) * 100 / free) +
        "  InitSize = " + hex8(sys.SystemCodeEnd) +
        area("        Data Dict Area: ", sys.AreaTop - sys.DataUsed, sys.AreaTop - 1, "   Size = ", sys.DataUsed,
             uint64_t(sys.DataUsed) * 100 / free) +
        "  InitSize = " + hex8(sys.DataSystemUsed) + "\r\n";
    EXPECT_EQ(s.out("mem"), expected);
    // Makes sure that the unpadded form of the percentage really occurs in the text compared
    // above.
    EXPECT_GE(sys.NiaUsed * 100 / 168000, 10u) << "a percentage of two digits";
}

TEST(Limits, TwentyLinesUnderThreeHeadingsInDecimal) {
    ToolsSession s;
    // Another base is set first, to show that limits prints in decimal whatever the session uses.
    s.line("hex");
    auto limit = [](const std::string& label, int value) {
        // Values end at column 63: 3 blanks, a label field of 54 and a number field of 6. A label
        // longer than 54 would make the unsigned difference wrap.
        return "   " + label + std::string(54 - label.size(), ' ') + right(std::to_string(value), 6) + "\r\n";
    };
    std::string expected = "\r\nKALVO interpret / compiler:\r\n" +
                           limit("Size of FIFO used by keyboard it handler", 32) +
                           limit("Max size of a word name", 32) +
                           limit("Max line length that can be treated by interpret", 255) +
                           limit("Max nb of threads", 32) + limit("Max nb of int on parameters stack", 16) +
                           limit("Max nb of definitions (included on-line words)", 2000) +
                           limit("Max nb of cross word references", 5000) + limit("Max nb of vocabularies", 50) +
                           limit("Max nb of global variables", 1536) + limit("Max nb of automatic variables", 24) +
                           limit("Max length for a filename (path + filename)", 63) +
                           limit("Max nb of nested load files", 5) +
                           limit("Max nb of nested control structures", 24) +
                           limit("Max nb of nested DO..ENDDO loops", 5) +
                           limit("Max nb of nested CASE..ENDCASE structures", 5) + "Serial:\r\n" +
                           limit("Max nb of handled serial IT", 8) + limit("Max nb of definable packets", 10) +
                           limit("Max nb of chars to define a packet", 4) + "QUILLET editor:\r\n" +
                           limit("Max line length", 132) + limit("Max nb open files", 40);
    EXPECT_EQ(s.out("limits"), expected);
    // The base is 10 afterwards although hex was in force, so limits leaves the session in
    // decimal.
    EXPECT_EQ(variable_cell(var_base), 10);
}

TEST(Pmode, TheModeThatTheHostedMachineEnteredProtectedModeIn) {
    ToolsSession s;
    s.line("pmode");
    // Checked before the value is read: pmode must push exactly one cell.
    EXPECT_EQ(param_depth(), 1u);
    EXPECT_EQ(param(0), 0);
}

}  // namespace
