// Dynamic strings growing: many times from a compiled loop, then moved by
// dust, with the word following the block each time; the block that goes
// back at once when it is the lowest, with the string appended to itself;
// the header test of the machine code against check_string's; and the
// 4 MB limit and $input in the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/data_dictionary.h"
#include "kernel/string_check.h"
#include "kernel/word_records.h"
#include "tests/support/error_child.h"
#include "tests/support/run_program.h"
#include "tests/support/string_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

const DataRecord& record_at(uint32_t offset) {
    return *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + offset));
}

// The record that the word's head reads: the d32 of mov eax,[edi+d32] at
// offset 9, less 10.
uint32_t record_read_by(const WordRecord* w) {
    uint32_t d32;
    std::memcpy(&d32, reinterpret_cast<const void*>(uintptr_t(w->Code + 11)), 4);
    return d32 - data_record_addr_offset;
}

TEST(DynamicStrings, GrownInACompiledLoopThenCompactedKeepTheirText) {
    StringSession session;
    session.define("4 8 dstring d");
    session.define("10 fstring after");  // a block that dust must move too
    session.line("\" fixed\" after $!");
    session.line(": grow 300 0 do \" ab\" d $add drop loop ;");
    session.line(": inline \" in the code\" ;");
    EXPECT_TRUE(session.intact());
    uint32_t first_record = uint32_t(session.header("d").owner);

    session.run("grow");
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "ab";
    EXPECT_EQ(session.text("d"), expected);
    const StringHeader& h = session.header("d");
    EXPECT_EQ(h.length, 600u);
    EXPECT_EQ(h.max_length, 607u);  // ((599 / 8) + 1) x 8 + 16 - 17 for the last growth
    EXPECT_NE(uint32_t(h.owner), first_record);
    EXPECT_EQ(record_read_by(session.word("d")), uint32_t(h.owner));
    EXPECT_EQ(record_at(uint32_t(h.owner)).Addr + 16, session.body("d"));
    EXPECT_GT(salvage_count(), 0u);
    EXPECT_TRUE(session.intact());

    uint32_t before = session.body("d");
    session.compact();
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_NE(session.body("d"), before) << "dust moved nothing";
    EXPECT_EQ(session.text("d"), expected);
    EXPECT_EQ(session.text("after"), "fixed");
    EXPECT_EQ(record_at(uint32_t(session.header("d").owner)).Addr + 16, session.body("d"));
    EXPECT_EQ(session.run("d ?DynamicString $len"), Stack{600});
    // A compiled literal keeps its place and its header: length = maximum,
    // no owner, no step, no word.
    Stack literal = session.run("inline ?String ?FixedString");
    ASSERT_EQ(literal.size(), 1u);
    const auto& lh = *reinterpret_cast<const StringHeader*>(uintptr_t(literal[0] - 16));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(uintptr_t(literal[0]))), "in the code");
    EXPECT_TRUE(lh.length == 11 && lh.max_length == 11 && lh.owner == -1 && lh.growth_step == 0 && lh.word_number == 0);
    // It still grows after the move, from compiled code.
    session.run("grow");
    EXPECT_EQ(session.text("d"), expected + expected);
    EXPECT_TRUE(session.intact());
}

// With nothing below it, a grown string's block is the lowest and goes back
// at once when the string grows again: the new block covers the old one,
// and a string appended to itself must come from the moved bytes.
TEST(DynamicStrings, TheLowestBlockAppendedToItselfGrowsOverItself) {
    StringSession session;
    session.line("1 1 dstring z");
    session.line("\" abc\" z $!");
    std::string expected = "abc";
    for (int i = 0; i < 8; ++i) {
        uint32_t low = sys.DataLow, used = sys.DdirUsed;
        session.run("z z $add drop");
        expected += expected;
        ASSERT_EQ(session.text("z"), expected);
        EXPECT_EQ(sys.DdirUsed, used) << "the record went back and came again";
        EXPECT_LT(sys.DataLow, low);
        EXPECT_EQ(record_read_by(session.word("z")), uint32_t(session.header("z").owner));
    }
    EXPECT_EQ(salvage_count(), 0u);
    session.run("\" xy\" z $! z $shrink drop");
    EXPECT_EQ(session.text("z"), "xy");
    EXPECT_EQ(session.header("z").max_length, 2u);
    EXPECT_EQ(salvage_count(), 0u);
    session.run("z 0 2 z $CopyChars");
    EXPECT_EQ(session.text("z"), "xy");
}

// ?String's machine code and check_string agree on every kind of header
// and address; each case runs in a child, since a refusal is an error.
TEST(DynamicStrings, TheHeaderTestOfTheMachineCodeIsCheckString) {
    struct Case {
        const char* what;
        uint32_t length, max;
        int32_t owner;  // -2: DdirUsed itself, -3: the last record in use
        int32_t shift;  // added to the body
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"sound, no owner", 3, 10, -1, 0, nullptr},
        {"at 4 MB", 4194304, 4194304, -1, 0, nullptr},
        {"length past 4 MB", 4194305, 4194305, -1, 0, "Not a string"},
        {"maximum past 4 MB", 1, 4194305, -1, 0, "Not a string"},
        {"length above the maximum", 11, 10, -1, 0, "Not a string"},
        {"owner 0", 0, 10, 0, 0, "Not a string"},
        {"owner not a multiple of 16", 0, 10, 24, 0, "Not a string"},
        {"owner with top bits", 0, 10, 0x01000010, 0, "Not a string"},
        {"owner at the used size", 0, 10, -2, 0, "Not a string"},
        {"owner in use", 0, 10, -3, 0, nullptr},
        {"below the code area", 0, 0, -1, -0x10000000, "Memory exception"},
    };
    for (const Case& c : cases) {
        for (bool machine : {true, false}) {
            ChildRun run = run_error_child([&] {
                Allotted block = allot_record(64, BlockKind::plain);
                int32_t owner = c.owner == -2 ? int32_t(sys.DdirUsed)
                              : c.owner == -3 ? int32_t(sys.DdirUsed - 16) : c.owner;
                *reinterpret_cast<StringHeader*>(uintptr_t(block.address)) = {c.length, c.max, owner, 0, 0};
                uint32_t body = block.address + 16 + uint32_t(c.shift);
                if (machine) run_word("?String", {int32_t(body)});
                else check_string(body);
            });
            std::string report = report_of(run);
            if (c.message) EXPECT_NE(report.find(c.message), std::string::npos) << c.what << machine << run.output;
            else EXPECT_TRUE(run.returned()) << c.what << " " << machine << " " << run.output;
        }
    }
}

// A header whose word number names no word that reads its record cannot
// grow: growing would write into that word's code.
TEST(DynamicStrings, AGrowthThatWouldRedirectAnotherWordIsRefused) {
    ChildRun run = run_error_child([] {
        StringSession session;
        session.define("4 8 dstring d");
        session.define("4 8 dstring other");
        session.header("d").word_number = session.header("other").word_number;
        session.run("\" 0123456789\" d $!");
    });
    EXPECT_NE(report_of(run).find("Not a string"), std::string::npos) << run.output;
}

std::string run_script(const std::vector<std::string>& args, const std::string& script) {
    std::string drive = make_drive({"KALVO/KB_US.KKB", "KALVO/KALVO.HLP", "KALVO/STARTUP.FTH", "KALVO/SHUTDOWN.FTH"});
    ProgramRun run = run_program(KALVO_BIN, args, {"KALVO_DRIVE=" + drive, "KALVO_STREAM=quiet"}, script);
    return run.output;
}

// No string passes 4 MB: two texts of 2.1 MB do not make one, and the
// destination keeps its text.
TEST(DynamicStrings, NoStringGrowsPastFourMegabytes) {
    std::string out = run_script({"-m12000"},
                                 "2100000 fstring a a 2099999 65 fill 2099999 a 16 - ! 0 a 2099999 + C!\n"
                                 "0 8 dstring d a d $! d $len . space d $mlen .\n"
                                 "a d $add\n"
                                 "d $len . space d C@ .\n");
    EXPECT_NE(out.find("2099999 2099999"), std::string::npos) << out;
    EXPECT_NE(out.find("String overflow"), std::string::npos) << out;
    EXPECT_NE(out.find("2099999 65"), std::string::npos) << out;
}

// $input: Backspace takes the last character back, codes below a blank
// are ignored, and the count stops the text, not the line.
TEST(DynamicStrings, InputTakesTheTypedCharactersUpToTheCount) {
    std::string out = run_script({}, "30 fstring s\ns 5 $input\nhex\x7fl\tlo world\ns type space s $len .\n"
                                     "s 0 $input\nxyz\n.\" [\" s $len . .\" ]\"\n");
    EXPECT_NE(out.find("hex\b \bllohello 5"), std::string::npos) << out;
    EXPECT_NE(out.find("[0]"), std::string::npos) << out;
}

}  // namespace
