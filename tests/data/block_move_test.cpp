// bmove and fill against a model of their bytes, through Forth lines on a
// booted system: every count and overlap that the routines take apart
// differently (short runs, one string instruction, bounced pieces, direct
// pieces, a remainder below the top pieces), at aligned and unaligned
// starts, called
// from the interpreter and from a compiled definition. The whole area is
// compared afterwards, so a byte written beyond the count shows too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/compiler_session.h"
#include "tests/support/error_child.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// The longest count, the longest distance and room for an unaligned start
// and untouched bytes on both sides.
constexpr uint32_t longest = 65535;
constexpr uint32_t farthest = 16385;
constexpr uint32_t margin = 256;
constexpr uint32_t area = margin + longest + farthest + margin;

// Around a cell, a line, the processor's short string path (127, 128) and
// the runs of it (381, 382), a page and a piece; and counts that move nothing.
const int32_t counts[] = {0,    1,    2,    3,     4,     5,     63,    64,    65,    127, 128, 381,
                          382,  4095, 4096, 4097,  16383, 16384, 16385, 65535, -1,  INT32_MIN};
// The distances between source and destination, each way: those below a
// cell, around a line, around the shortest direct piece and around a piece.
const uint32_t distances[] = {1, 2, 3, 4, 5, 63, 64, 65, 2047, 2048, 2049, 4096, 16384, farthest};
const uint32_t starts[] = {0, 1, 3};  // from a 64-byte boundary

uint8_t pattern(uint32_t i) { return uint8_t((i * 2654435761u) >> 24); }

class BlockMove : public ::testing::Test {
protected:
    void SetUp() override {
        s.line(": barray ( n -- ) build> ballot drop does> ( i -- addr ) + ;");
        s.line((std::to_string(area + 64) + " barray area").c_str());
        s.line(": compiled-bmove ( dest src n -- ) bmove ;");
        s.line(": compiled-fill ( addr n c -- ) fill ;");
        uint32_t block = uint32_t(s.run_line("0 area").at(0));
        origin = (block + 63) & ~63u;
        memory = reinterpret_cast<uint8_t*>(uintptr_t(origin));
        pristine.resize(area);
        for (uint32_t i = 0; i < area; ++i) pristine[i] = pattern(i);
    }
    void reset() {
        model = pristine;
        std::memcpy(memory, model.data(), area);
    }
    int32_t address(uint32_t offset) const { return int32_t(origin + offset); }
    // Runs "a b c word" and compares the area with the model.
    void run(const char* word, int32_t a, int32_t b, int32_t c, const std::string& label) {
        std::string line = forth_number(a) + " " + forth_number(b) + " " + forth_number(c) + " " + word;
        EXPECT_EQ(s.run_line(line.c_str()), Stack{}) << label;
        auto diff = std::mismatch(model.begin(), model.end(), memory);
        EXPECT_EQ(diff.first, model.end()) << label << ": first wrong byte at " << (diff.first - model.begin());
    }
    CompilerSession s;
    uint32_t origin = 0;
    uint8_t* memory = nullptr;
    std::vector<uint8_t> pristine, model;
};

TEST_F(BlockMove, BmoveCopiesWhatAByteByByteModelCopies) {
    const char* const words[] = {"bmove", "(bmove)", "compiled-bmove"};
    int k = 0;
    for (int32_t n : counts) {
        for (uint32_t d : distances) {
            for (bool up : {true, false}) {
                for (uint32_t start : starts) {
                    uint32_t low = margin + start;
                    uint32_t dest = up ? low + d : low, src = up ? low : low + d;
                    const char* word = words[k++ % 3];
                    reset();
                    if (n > 0) {
                        std::vector<uint8_t> piece(model.begin() + src, model.begin() + src + n);
                        std::copy(piece.begin(), piece.end(), model.begin() + dest);
                    }
                    run(word, address(dest), address(src), n,
                        std::string(word) + " n " + std::to_string(n) + (up ? " up " : " down ") +
                            std::to_string(d) + " start " + std::to_string(start));
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
}

TEST_F(BlockMove, FillStoresTheLowByteOverExactlyTheCount) {
    const int32_t values[] = {0, 0xA5, 0x1FF, -2};
    int k = 0;
    for (int32_t n : counts) {
        for (uint32_t start : {0u, 1u, 2u, 3u, 63u}) {
            int32_t c = values[k % 4];
            const char* word = k++ % 2 ? "compiled-fill" : "fill";
            reset();
            if (n > 0) std::fill(model.begin() + margin + start, model.begin() + margin + start + n, uint8_t(c));
            run(word, address(margin + start), n, c,
                std::string(word) + " n " + std::to_string(n) + " start " + std::to_string(start) + " c " +
                    std::to_string(c));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace

// An end of the destination outside DataLow..DataHigh is error 7, raised
// with the stack as the word was called, from the interpreter and from
// compiled code; the source is not tested. The child puts the stack line it
// expects before the report.
TEST(BlockMoveErrors, AnEndOutsideTheDataAreaReportsTheCallersStack) {
    struct Case {
        const char* word;
        bool last;  // the last byte beyond DataHigh, else the first below DataLow
    };
    const Case cases[] = {{"bmove", false}, {"bmove", true},         {"compiled-bmove", false},
                          {"fill", false},  {"compiled-fill", true}, {"fill", true}};
    const std::string expect = "expected ";
    for (const Case& c : cases) {
        ChildRun run = run_in_child([&] {
            CompilerSession s;
            s.line(": compiled-bmove ( dest src n -- ) bmove ;");
            s.line(": compiled-fill ( addr n c -- ) fill ;");
            int32_t at = c.last ? int32_t(sys.DataHigh - 2) : int32_t(sys.DataLow - 1);
            bool fill = std::strstr(c.word, "fill") != nullptr;
            std::string operands =
                "11 22 " + std::to_string(at) + " " + (fill ? std::string("4 65") : std::to_string(sys.CodeBase) + " 4");
            for (char ch : expect + "Stack: " + operands + " \n") child_output::put(uint8_t(ch));
            s.line((operands + " " + c.word).c_str());
        });
        std::string report = report_of(run);
        size_t from = report.find(expect), to = report.find('\n', from);
        ASSERT_NE(to, std::string::npos) << c.word << ": " << run.output;
        std::string stack_line = report.substr(from + expect.size(), to - from - expect.size());
        EXPECT_NE(report.find(stack_line, to), std::string::npos) << c.word << ": " << run.output;
        EXPECT_NE(report.find("Memory exception", to), std::string::npos) << c.word << ": " << run.output;
    }
}
