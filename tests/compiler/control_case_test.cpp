// case ... of ... endof / tipof ... endcase: the code, the branch taken for
// each value, tipof's fall into the next body, nesting, and the case values
// kept off the parameter stack.
#include <gtest/gtest.h>

#include "compiler/loop_frames.h"
#include "tests/support/control_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

TEST(ControlCase, CaseCompilesItsCallsOffsetsAndJumps) {
    CompilerSession s;
    Expected e(next_definition_start());
    s.line(": t case 1 of 10 endof 2 of 20 tipof 3 of 30 endof 40 endcase ;");
    e.call("rt_case");
    // 1 of: the offset at 19 leads past the endof jump (to 37).
    e.push(1).call("rt_of").offset(18).push(10);
    // endof jump at 32; the rt_endcase call lies at 110: rel 110 - 37.
    e.bytes({0xE9}).dword(110 - 37);
    // 2 of: offset at 51 -> 69; tipof's jump at 64 leads into 3's body,
    // just after 3's of call and offset, at 87.
    e.push(2).call("rt_of").offset(18).push(20).bytes({0xE9}).dword(87 - 69);
    e.push(3).call("rt_of").offset(18).push(30).bytes({0xE9}).dword(110 - 101);
    e.push(40).call("rt_endcase");
    EXPECT_EQ(s.code("t"), e.end());
}

TEST(ControlCase, TheMatchingBranchRunsAndTheValueIsNotOnTheStack) {
    CompilerSession s;
    s.line(": t case 1 of 10 endof 2 of 20 endof 30 endcase ;");
    s.line(": tip case 1 of 10 tipof 2 of 20 endof 3 of 30 tipof 4 of 40 endof 50 endcase ;");
    s.line(": empty case endcase 7 ;");
    const struct {
        const char* word;
        Stack input, output;
    } rows[] = {
        {"t", {1}, {10}},
        {"t", {2}, {20}},
        {"t", {5}, {30}},  // no of matches: the default part
        {"t", {8, 2}, {8, 20}},
        {"tip", {1}, {10, 20}},  // tipof falls into 2's body untested
        {"tip", {2}, {20}},
        {"tip", {3}, {30, 40}},
        {"tip", {4}, {40}},
        {"tip", {0}, {50}},
        {"empty", {9}, {7}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(s.run_word(row.word, row.input), row.output) << row.word << " " << row.input.back();
        EXPECT_EQ(thread_control[0].case_depth, 0u) << row.word;
    }
}

// Each case compares with its own value: the inner one is the newest.
TEST(ControlCase, NestedCasesTestTheirOwnValues) {
    CompilerSession s;
    s.line(": t case 1 of case 5 of 15 endof 16 endcase 100 endof 2 of 200 endof 0 endcase ;");
    EXPECT_EQ(s.run_word("t", {5, 1}), (Stack{15, 100}));
    EXPECT_EQ(s.run_word("t", {6, 1}), (Stack{16, 100}));
    EXPECT_EQ(s.run_word("t", {5, 2}), (Stack{5, 200}));
    EXPECT_EQ(thread_control[0].case_depth, 0u);
}

TEST(ControlCase, CaseInsideALoopSelectsPerIndex) {
    CompilerSession s;
    s.line(": t 5 0 do i case 1 of 11 endof 3 of 33 endof i 100 * endcase enddo ;");
    EXPECT_EQ(s.run_word("t"), (Stack{0, 11, 200, 33, 400}));
}

TEST(ControlCase, ASixthNestedCaseIsError83) {
    ChildRun r = run_lines_in_child(
        {": t 1 case 1 case 1 case 1 case 1 case 1 case endcase endcase endcase endcase endcase endcase ; t"});
    EXPECT_TRUE(reported(r, "Too many nested cases control structures")) << r.output;
    CompilerSession s;
    s.line(": t 1 case 2 case 3 case 4 case 5 case 5 of 9 endof endcase endcase endcase endcase endcase ;");
    EXPECT_EQ(s.run_word("t"), (Stack{9}));
}

TEST(ControlCase, RunTimeWordsCheckTheirOperands) {
    expect_each_reports({": t case endcase ; t", ": t 1 case of endof endcase ; t"}, "Stack -> underflow");
}

}  // namespace
