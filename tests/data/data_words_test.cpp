// The words over the data dictionary, run through their code on a booted
// system: bmove in both directions over overlapping areas and its checks of
// the destination's two ends, the unchecked form, fill, DataSalvage, dust
// and UnAllot; and the release of automatic data after an error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/data_dictionary.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/error_numbers.h"
#include "kernel/system_vars.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/process/host_exit.h"
#include "tests/support/compiler_session.h"
#include "tests/support/error_child.h"
#include "tests/support/system_boot.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

using Stack = std::vector<int32_t>;

uint8_t* bytes(uint32_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }
int32_t cell(uint32_t v) { return int32_t(v); }

// A block of 64 bytes holding 0, 1, 2, ... at the bottom of the data area.
class DataWords : public ::testing::Test {
protected:
    void SetUp() override {
        boot({"-m2000"});
        block = allot_record(size, BlockKind::plain);
        for (uint32_t i = 0; i < size; ++i) bytes(block.address)[i] = uint8_t(i);
    }
    std::string text(uint32_t from, uint32_t n) const {
        std::string out;
        for (uint32_t i = 0; i < n; ++i) out += char('a' + bytes(block.address)[from + i]);
        return out;
    }
    static constexpr uint32_t size = 64;
    Allotted block{};
};

TEST_F(DataWords, BmoveCopiesOverlappingAreasInBothDirections) {
    struct Case {
        const char* word;
        uint32_t dest, src, n;
        const char* expected;  // bytes 0..15 afterwards, 0 as 'a'
    };
    const Case cases[] = {
        {"bmove", 4, 0, 10, "abcdabcdefghijop"},   // source below: from the last byte down
        {"bmove", 0, 4, 10, "efghijklmnklmnop"},   // source above: from the first byte up
        {"cmove", 1, 0, 15, "aabcdefghijklmno"},
        {"(bmove)", 0, 1, 15, "bcdefghijklmnopp"},
        {"(cmove)", 3, 3, 5, "abcdefghijklmnop"},
        {"bmove", 8, 0, 0, "abcdefghijklmnop"},    // nothing to copy
        {"bmove", 8, 0, uint32_t(-5), "abcdefghijklmnop"},
        {"bmove", 0, 8, 7, "ijklmnohijklmnop"},    // odd count: cells then bytes
        // Source below at a distance of 1, 2, 3 bytes, and apart: the odd top
        // bytes, then whole cells downward.
        {"bmove", 1, 0, 14, "aabcdefghijklmnp"},
        {"bmove", 2, 0, 13, "ababcdefghijklmp"},
        {"bmove", 3, 0, 7, "abcabcdefgklmnop"},
        {"bmove", 8, 1, 6, "abcdefghbcdefgop"},
    };
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < size; ++i) bytes(block.address)[i] = uint8_t(i);
        EXPECT_EQ(run_word(c.word, {cell(block.address + c.dest), cell(block.address + c.src), cell(c.n)}), Stack{})
            << c.word;
        EXPECT_EQ(text(0, 16), c.expected) << c.word << " " << c.dest << " " << c.src << " " << c.n;
        EXPECT_EQ(text(16, 4), "qrst") << "no byte beyond the count";
    }
}

// Moves to a higher address over long overlapping areas go in pieces from
// the top down, through a buffer when the distance is short: every distance
// and length below copies what memmove copies, and nothing beyond the count.
TEST(DataWordsLong, BmoveMatchesMemmoveOverLongOverlappingAreas) {
    boot({"-m2000"});
    constexpr uint32_t size = 70000;
    Allotted block = allot_record(size, BlockKind::plain);
    std::vector<uint8_t> expected(size);
    struct Case {
        uint32_t dest, src, n;
    };
    const Case cases[] = {
        {1, 0, 65535},       {3, 0, 40001},      {4999, 0, 60000},  {16383, 1, 50000},
        {16384, 0, 50000},   {16385, 0, 50000},  {20000, 3, 49000}, {30000, 0, 16384},
        {2, 0, 16385},       {0, 1, 65535},      {1000, 0, 1000},   {100, 0, 16384 * 3},
    };
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < size; ++i) expected[i] = bytes(block.address)[i] = uint8_t(i * 7 + i / 251);
        std::memmove(&expected[c.dest], &expected[c.src], c.n);
        EXPECT_EQ(run_word("bmove", {cell(block.address + c.dest), cell(block.address + c.src), cell(c.n)}),
                  Stack{});
        EXPECT_EQ(std::memcmp(bytes(block.address), expected.data(), size), 0)
            << c.dest << " " << c.src << " " << c.n;
    }
}

TEST_F(DataWords, BmoveKeepsTheRegistersOfTheCaller) {
    std::vector<int32_t> below{11, 22};
    Stack input = below;
    for (int32_t v : {cell(block.address + 1), cell(block.address), int32_t(8)}) input.push_back(v);
    EXPECT_EQ(run_word("bmove", input), below);
    EXPECT_EQ(run_word("fill", {11, cell(block.address), 4, 0x41}), Stack{11});
    // EDI came back: a built-in variable is still found through it.
    EXPECT_EQ(run_word("DataSalvage"), Stack{0});
}

TEST_F(DataWords, FillStoresTheLowByte) {
    EXPECT_EQ(run_word("fill", {cell(block.address + 2), 5, 0x1FF}), Stack{});
    EXPECT_EQ(text(0, 9), std::string("ab") + std::string(5, char('a' + 0xFF)) + "hi");
    EXPECT_EQ(run_word("fill", {cell(block.address), 0, 0}), Stack{});
    EXPECT_EQ(bytes(block.address)[0], 0);
}

// Both ends of the destination are tested; the source is not.
TEST(DataWordsErrors, DestinationOutsideTheDataArea) {
    struct Case {
        const char* word;
        int which;  // 0 first byte below DataLow, 1 last byte above DataHigh, 2 source outside (no error)
    };
    const Case cases[] = {{"bmove", 0}, {"bmove", 1}, {"cmove", 0}, {"fill", 0}, {"fill", 1}, {"bmove", 2}};
    for (const Case& c : cases) {
        ChildRun run = run_error_child([&] {
            uint32_t low = sys.DataLow;
            if (std::string(c.word) == "fill") {
                run_word(c.word, {cell(c.which == 0 ? low - 1 : sys.DataHigh - 2), 4, 0});
            } else if (c.which == 2) {
                run_word(c.word, {cell(low), cell(sys.CodeBase), 4});
                platform::host_exit(body_returned);
            } else {
                run_word(c.word, {cell(c.which == 0 ? low - 1 : sys.DataHigh - 2), cell(low), 4});
            }
        });
        bool reported = report_of(run).find("Memory exception") != std::string::npos;
        EXPECT_EQ(reported, c.which != 2) << c.word << " " << c.which << ": " << run.output;
    }
}

TEST(DataWordsErrors, StackOperandsAreChecked) {
    for (const char* word : {"bmove", "(bmove)", "fill", "UnAllot"}) {
        ChildRun run = run_error_child([&] { run_word(word, word[0] == 'U' ? Stack{} : Stack{1, 2}); });
        EXPECT_NE(report_of(run).find("Stack -> underflow"), std::string::npos) << word << ": " << run.output;
    }
}

TEST_F(DataWords, DataSalvageUnAllotAndDust) {
    Allotted older = block;
    Allotted newer = allot_record(4, BlockKind::plain);
    std::memcpy(bytes(newer.address), "KLVO", 4);
    EXPECT_EQ(run_word("UnAllot", {cell(older.record)}), Stack{});
    EXPECT_EQ(run_word("DataSalvage"), Stack{int32_t(size)});
    int32_t before = run_word("memfree").at(0);
    EXPECT_EQ(run_word("dust"), Stack{});
    EXPECT_EQ(run_word("DataSalvage"), Stack{0});
    EXPECT_EQ(run_word("memfree"), Stack{before + int32_t(size)});
    const auto& r = *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + newer.record));
    EXPECT_EQ(std::memcmp(bytes(r.Addr), "KLVO", 4), 0);
}

// forget gives back the data of every word it forgets and packs the area;
// the data of older words stays, moved but intact.
TEST(DataWordsForget, ForgetReleasesTheWordsData) {
    CompilerSession s;
    s.line(": keep ;");
    Allotted kept = allot_record(8, BlockKind::plain);
    std::memcpy(bytes(kept.address), "KEEPKEEP", 8);
    s.line(": gone ;");
    allot_record(100, BlockKind::plain);
    s.line(": newer ;");
    allot_record(12, BlockKind::plain);
    s.line("forget gone");
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed + 8);
    const auto& r = *reinterpret_cast<const DataRecord*>(uintptr_t(sys.DdirArea + kept.record));
    EXPECT_EQ(std::memcmp(bytes(r.Addr), "KEEPKEEP", 8), 0);
}

// The error routine gives back every automatic block and packs the area
// before quit: the line typed after the error leaves the salvage count and
// memfree on the stack, and the next error's report shows them.
TEST(DataWordsErrors, AnErrorReleasesAutomaticBlocksAndPacksTheArea) {
    fresh_boot();
    int32_t memfree_at_start = run_word("memfree").at(0);
    ChildRun run = run_error_child([] {
        const char line[] = "DataSalvage memfree nosuch\n";
        int keys[2];
        if (pipe(keys) || write(keys[1], line, sizeof line - 1) != ssize_t(sizeof line - 1)) _exit(96);
        close(keys[1]);
        platform::kbd_host_stop();
        platform::kbd_host_start_fd(keys[0], true);
        allot_record(8, BlockKind::plain);
        allot_record(100, BlockKind::automatic);
        Allotted marked = allot_record(20, BlockKind::plain);
        allot_record(4, BlockKind::automatic);
        unallot(marked.record);
        raise_error_text(err_word_not_found, "oops");
    });
    std::string expected = "Stack: 0 " + std::to_string(memfree_at_start - 8) + " \r\nCalls: interpret \r\nnosuch : ";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
}

}  // namespace
