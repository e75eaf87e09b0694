// The counted loops: the calls and inline offsets they compile, the loops
// run (bounds, steps, nesting with the indices, when and notwhen), the
// per-thread frames, and the run-time errors 77 and 81.
#include <gtest/gtest.h>

#include "compiler/loop_frames.h"
#include "tests/support/control_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// One row: a definition and its code, offsets as values (relative to the
// offset's own position).
struct CodeRow {
    const char* source;
    void (*expect)(Expected& e);
};

TEST(ControlLoops, EachLoopCompilesItsCallsAndOffsets) {
    const CodeRow rows[] = {
        // times at 0, its offset at 5 -> 18; endtimes at 9, offset at 14 -> 9.
        {": t times endtimes ;", [](Expected& e) { e.call("rt_times").offset(13).call("rt_endtimes").offset(-5); }},
        // do has no offset; enddo's offset at 10 goes back to 5.
        {": t do enddo ;", [](Expected& e) { e.call("rt_do").call("rt_enddo").offset(-5); }},
        {": t do loop ;", [](Expected& e) { e.call("rt_do").call("rt_enddo").offset(-5); }},
        {": t do +enddo ;", [](Expected& e) { e.call("rt_do").call("rt_+enddo").offset(-5); }},
        {": t do +loop ;", [](Expected& e) { e.call("rt_do").call("rt_+enddo").offset(-5); }},
        {": t do +uenddo ;", [](Expected& e) { e.call("rt_do").call("rt_+uenddo").offset(-5); }},
        {": t do +uloop ;", [](Expected& e) { e.call("rt_do").call("rt_+uenddo").offset(-5); }},
        {": t make endmake ;", [](Expected& e) { e.call("rt_make").offset(13).call("rt_endmake").offset(-5); }},
        {": t +make endmake ;", [](Expected& e) { e.call("rt_+make").offset(13).call("rt_endmake").offset(-5); }},
        // when at 5, its offset at 10 -> 23, just after enddo's offset.
        {": t do when enddo ;",
         [](Expected& e) { e.call("rt_do").call("rt_when").offset(13).call("rt_enddo").offset(-14); }},
        {": t do notwhen +enddo ;",
         [](Expected& e) { e.call("rt_do").call("rt_notwhen").offset(13).call("rt_+enddo").offset(-14); }},
        // make's offset at 5 and when's at 14 both lead to 27.
        {": t make when endmake ;",
         [](Expected& e) { e.call("rt_make").offset(22).call("rt_when").offset(13).call("rt_endmake").offset(-14); }},
        // A body between: 3 times 7 endtimes.
        {": t 3 times 7 endtimes ;",
         [](Expected& e) { e.push(3).call("rt_times").offset(22).push(7).call("rt_endtimes").offset(-14); }},
    };
    for (const CodeRow& row : rows) {
        CompilerSession s;
        Expected e(next_definition_start());
        s.line(row.source);
        row.expect(e);
        EXPECT_EQ(s.code("t"), e.end()) << row.source;
    }
}

struct RunRow {
    const char* body;  // the definition t is `: t <body> ;`
    Stack input, output;
};

TEST(ControlLoops, CountedLoopsRunTheirIndices) {
    const RunRow rows[] = {
        {"3 0 do i enddo", {}, {0, 1, 2}},
        {"5 3 do i enddo", {}, {3, 4}},
        {"0 0 do 7 enddo", {}, {7}},       // not pre-tested: once
        {"2 9 do i enddo", {}, {9}},       // start above the limit: once
        {"-1 -3 do i loop", {}, {-3, -2}},
        {"10 0 do i 3 +enddo", {}, {0, 3, 6, 9}},
        {"0 10 do i -3 +enddo", {}, {10, 7, 4, 1}},
        {"0 10 do i -5 +uenddo", {}, {10, 5}},
        {"1 3 make i endmake", {}, {1, 2, 3}},
        {"3 3 make i endmake", {}, {3}},
        {"3 1 make 7 endmake", {}, {}},
        {"10 1 -3 +make i endmake", {}, {10, 7, 4, 1}},
        {"1 10 3 +make i endmake", {}, {1, 4, 7, 10}},
        {"0 5 0 +make 7 endmake", {}, {}},
        {"5 1 2 +make 7 endmake", {}, {}},
        {"1 5 -2 +make 7 endmake", {}, {}},
        {"0 times 7 endtimes", {}, {}},
        {"3 times i endtimes", {}, {0, 1, 2}},
        {"times i endtimes", {2}, {0, 1}},
    };
    for (const RunRow& row : rows) {
        CompilerSession s;
        std::string source = std::string(": t ") + row.body + " ;";
        s.line(source.c_str());
        EXPECT_EQ(s.run_word("t", row.input), row.output) << row.body;
        EXPECT_EQ(thread_control[0].loop_depth, 0u) << row.body;
    }
}

TEST(ControlLoops, NestedLoopsSumAndCount) {
    CompilerSession s;
    define_helper_words(s);
    s.line(": sum 0 1 100 make i plus endmake ;");
    s.line(": count 0 100 0 do 100 0 do 1 plus enddo enddo ;");
    s.line(": products 0 3 0 do 4 0 do i j * plus enddo enddo ;");  // (0+1+2) * (0+1+2+3)
    s.line(": mixed 0 3 times 1 4 make 5 0 do k j i * * plus 2 +enddo endmake endtimes ;");
    EXPECT_EQ(s.run_word("sum"), (Stack{5050}));
    EXPECT_EQ(s.run_word("count"), (Stack{10000}));
    EXPECT_EQ(s.run_word("products"), (Stack{18}));
    // k over 0..2, j over 1..4, i over 0, 2, 4: 3 * 10 * 6.
    EXPECT_EQ(s.run_word("mixed"), (Stack{180}));
    EXPECT_EQ(thread_control[0].loop_depth, 0u);
}

// Five nested loops run, each index read from its own frame, and the
// innermost may close with +enddo.
TEST(ControlLoops, FiveNestedLoopsReadTheirIndices) {
    CompilerSession s;
    s.line(": t 1 0 do 12 11 do 23 22 do 34 33 do 45 44 do m l k j i enddo enddo enddo enddo enddo ;");
    EXPECT_EQ(s.run_word("t"), (Stack{0, 11, 22, 33, 44}));
    s.line(": u 1 0 do 12 11 do 23 22 do 34 33 do 46 44 do m l k j i 2 +enddo enddo enddo enddo enddo ;");
    EXPECT_EQ(s.run_word("u"), (Stack{0, 11, 22, 33, 44}));
    EXPECT_EQ(thread_control[0].loop_depth, 0u);
}

// i in a word called from a loop reads the caller's loop: the depth is the
// running thread's.
TEST(ControlLoops, IndicesFollowTheRunTimeDepth) {
    CompilerSession s;
    s.line(": idx i ;");
    s.line(": outer j ;");
    s.line(": t 3 0 do idx enddo ;");
    s.line(": u 2 0 do 12 10 do outer i enddo enddo ;");
    EXPECT_EQ(s.run_word("t"), (Stack{0, 1, 2}));
    EXPECT_EQ(s.run_word("u"), (Stack{0, 10, 0, 11, 1, 10, 1, 11}));
}

TEST(ControlLoops, WhenAndNotwhenLeaveTheLoop) {
    CompilerSession s;
    define_helper_words(s);
    const RunRow rows[] = {
        {"10 0 do i i -3 plus when enddo 99", {}, {0, 1, 2, 3, 99}},
        {"10 0 do i i -3 plus zeq notwhen enddo 99", {}, {0, 1, 2, 3, 99}},
        {"1 10 make i i -4 plus when endmake 99", {}, {1, 2, 3, 4, 99}},
        {"1 10 2 +make i i -5 plus zeq notwhen endmake", {}, {1, 3, 5}},
        {"3 0 do i -1 when enddo", {}, {0, 1, 2}},  // never leaves
        // After the inner loop left, i is the outer loop's index again.
        {"2 0 do 10 0 do i i -1 plus when enddo i enddo", {}, {0, 1, 0, 0, 1, 1}},
    };
    int n = 0;
    for (const RunRow& row : rows) {
        std::string name = "t" + std::to_string(n++);
        std::string source = ": " + name + " " + row.body + " ;";
        s.line(source.c_str());
        EXPECT_EQ(s.run_word(name.c_str(), row.input), row.output) << row.body;
        EXPECT_EQ(thread_control[0].loop_depth, 0u) << row.body;
    }
}

// An exit from inside a loop leaves its frame counted for the thread until
// quit empties the depths.
TEST(ControlLoops, AnExitKeepsTheFrameCountedUntilQuit) {
    CompilerSession s;
    s.line(": t 3 0 do 5 0 do exit enddo enddo ;");
    s.line(": c case exit endcase ;");
    EXPECT_EQ(s.run_word("t"), (Stack{}));
    EXPECT_EQ(s.run_word("c", {1}), (Stack{}));
    EXPECT_EQ(thread_control[0].loop_depth, 2u);
    EXPECT_EQ(thread_control[0].case_depth, 1u);
    reset_compiler_state();
    EXPECT_EQ(thread_control[0].loop_depth, 0u);
    EXPECT_EQ(thread_control[0].case_depth, 0u);
}

// Runs code in thread slot `thread` with the given stack; returns its stack.
Stack run_in_thread(uint32_t thread, uint32_t code, const Stack& input) {
    uint32_t saved = sys.ActiveThreadNo, saved_psp = sys.ForthParamSp, saved_rsp = sys.ForthReturnSp;
    sys.ActiveThreadNo = thread;
    sys.ForthParamSp = sys.ParamStackTop[thread];
    sys.ForthReturnSp = sys.ReturnStackTop[thread];
    for (int32_t v : input) {
        sys.ForthParamSp -= 4;
        *reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp)) = v;
    }
    run_forth(code);
    Stack out;
    for (uint32_t p = sys.ParamStackTop[thread] - 4; p >= sys.ForthParamSp; p -= 4)
        out.push_back(*reinterpret_cast<int32_t*>(uintptr_t(p)));
    sys.ActiveThreadNo = saved;
    sys.ForthParamSp = saved_psp;
    sys.ForthReturnSp = saved_rsp;
    return out;
}

// Another thread's loops use that thread's frames: thread 0's frames, here
// in the middle of two loops, stay as they were.
TEST(ControlLoops, EachThreadRunsItsOwnFrames) {
    CompilerSession s;
    s.line(": t 10 0 do i 4 +enddo 0 9 do i -4 +uenddo 1 3 make i endmake 2 times i endtimes ;");
    s.line(": c case 1 of 11 endof 22 endcase ;");
    thread_control[0].loop_depth = 2;
    thread_control[0].frames[1] = {100, 200, 150, 1};
    thread_control[0].case_depth = 1;
    thread_control[0].case_values[0] = 1;
    const WordRecord* t = s.word("t");
    EXPECT_EQ(run_in_thread(5, t->Code, {}), (Stack{0, 4, 8, 9, 5, 1, 1, 2, 3, 0, 1}));
    EXPECT_EQ(run_in_thread(5, s.word("c")->Code, {2}), (Stack{22}));
    EXPECT_EQ(thread_control[5].loop_depth, 0u);
    EXPECT_EQ(thread_control[5].case_depth, 0u);
    EXPECT_EQ(thread_control[0].loop_depth, 2u);
    EXPECT_EQ(thread_control[0].frames[1].index, 150);
    EXPECT_EQ(thread_control[0].case_depth, 1u);
    // Thread 0's innermost frame is the one i reads there.
    s.line(": idx i ;");
    EXPECT_EQ(s.run_word("idx"), (Stack{150}));
}

TEST(ControlLoops, ASixthNestedLoopIsError77WhenItIsEntered) {
    expect_each_reports({
        ": t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do enddo enddo enddo enddo enddo enddo ; t",
        ": t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do 1 times endtimes enddo enddo enddo enddo enddo ; t",
        // make checks the room before it decides to skip.
        ": t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do 3 1 make endmake enddo enddo enddo enddo enddo ; t",
        ": t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do 0 5 0 +make endmake enddo enddo enddo enddo enddo ; t",
        // Depth comes from the callers: a word with one loop at depth 5.
        ": one 1 0 do enddo ; : t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do one enddo enddo enddo enddo enddo ; t",
    }, "Too many nested loops control structures");
    // A times loop that does not enter checks nothing.
    CompilerSession s;
    s.line(": t 1 0 do 1 0 do 1 0 do 1 0 do 1 0 do 0 times endtimes 7 enddo enddo enddo enddo enddo ;");
    EXPECT_EQ(s.run_word("t"), (Stack{7}));
}

TEST(ControlLoops, AnIndexBeyondTheDepthIsError81) {
    expect_each_reports({
        ": t i ; t",
        ": t 3 0 do j enddo ; t",
        ": t 1 0 do 1 0 do k enddo enddo ; t",
        ": t 1 0 do 1 0 do 1 0 do l enddo enddo enddo ; t",
        ": t 1 0 do 1 0 do 1 0 do 1 0 do m enddo enddo enddo enddo ; t",
        // After the loop has ended.
        ": t 3 0 do enddo i ; t",
    }, "Bad loop indice");
}

// The sixteenth cell is overflow: 15 are usable.
TEST(ControlLoops, IndicesCheckForOverflow) {
    CompilerSession s;
    s.line(": t 15 0 do i enddo ;");
    Stack fifteen;
    for (int32_t n = 0; n < 15; ++n) fifteen.push_back(n);
    EXPECT_EQ(s.run_word("t"), fifteen);
    expect_each_reports({": t 16 0 do i enddo ; t", ": t 1 0 do 1 0 do 16 0 do j enddo enddo enddo ; t"},
                        "Stack -> overflow");
}

TEST(ControlLoops, RunTimeWordsCheckTheirOperands) {
    expect_each_reports({": t do enddo ; 1 t", ": t times endtimes ; t", ": t make endmake ; 1 t",
                         ": t +make endmake ; 1 2 t", ": t 1 0 do +enddo ; t", ": t 1 0 do when enddo ; t"},
                        "Stack -> underflow");
}

}  // namespace
