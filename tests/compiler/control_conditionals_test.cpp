// if else then, begin again until while repeat, begin ... loop0 ... loop3:
// the code they compile byte for byte (short and near forms at their
// limits), what it does when run, and the optimiser's view of branch
// targets.
#include <gtest/gtest.h>

#include "compiler/definition_state.h"
#include "tests/support/control_fixture.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

const Bytes pop_flag = {0xAD, 0x0B, 0xC0};

std::string hex(uint32_t v) {
    char b[16];
    snprintf(b, sizeof b, "0x%x", v);
    return b;
}

TEST(ControlConditionals, IfElseThenCompilesTheWorkedExample) {
    CompilerSession s;
    uint32_t start = next_definition_start();
    s.line(": t 0 if 1 else 2 then ;");
    Expected e(start);
    e.push(0).bytes(pop_flag).bytes({0x0F, 0x84, 0x0E, 0, 0, 0}).push(1).bytes({0xEB, 0x0C, 0x90, 0x90, 0x90}).push(2);
    EXPECT_EQ(s.code("t"), e.end());
    EXPECT_EQ(disassemble(s.code("t"), start),
              (std::vector<std::string>{
                  "sub esi,0x4", "mov DWORD PTR [esi],0x0", "lods eax,DWORD PTR ds:[esi]", "or eax,eax",
                  "je " + hex(start + 32),
                  "sub esi,0x4", "mov DWORD PTR [esi],0x1",
                  "jmp " + hex(start + 41),
                  "nop", "nop", "nop", "sub esi,0x4", "mov DWORD PTR [esi],0x2", "ret", "nop", "nop"}));
    EXPECT_EQ(s.run_word("t"), (Stack{2}));
}

TEST(ControlConditionals, IfTakesAnyNonZeroFlagAsTrue) {
    CompilerSession s;
    s.line(": t if 1 else 2 then ;");
    s.line(": u if 3 then 4 ;");
    const struct {
        int32_t flag;
        Stack t, u;
    } cases[] = {{0, {2}, {4}}, {1, {1}, {3, 4}}, {-1, {1}, {3, 4}}, {int32_t(0x80000000), {1}, {3, 4}}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.run_word("t", {c.flag}), c.t) << c.flag;
        EXPECT_EQ(s.run_word("u", {c.flag}), c.u) << c.flag;
    }
}

// The else jump is shortened while then lies at most 128 bytes after its
// displacement, i.e. with up to 124 bytes of code after the jump.
TEST(ControlConditionals, ThenShortensTheElseJumpUpTo128Bytes) {
    for (uint32_t gap : {0u, 123u, 124u, 125u, 200u}) {
        CompilerSession s;
        s.line(": t if else");
        filler(gap);
        s.line("then ;");
        Bytes code = s.code("t");
        Bytes jump(code.begin() + 9, code.begin() + 14);
        uint32_t rel = gap + 4 - 1;
        if (gap <= 124) EXPECT_EQ(jump, (Bytes{0xEB, uint8_t(rel), 0x90, 0x90, 0x90})) << gap;
        else EXPECT_EQ(jump, (Bytes{0xE9, uint8_t(gap), uint8_t(gap >> 8), 0, 0})) << gap;
        // The if jump stays near, to just after the else jump.
        EXPECT_EQ(Bytes(code.begin() + 3, code.begin() + 9), (Bytes{0x0F, 0x84, 5, 0, 0, 0})) << gap;
        EXPECT_EQ(code[14 + gap], 0xC3) << gap;
    }
}

// Backward branches take their 2-byte form while the target lies within
// -128 of the end of that form.
TEST(ControlConditionals, BackwardBranchesAreShortUpToMinus128) {
    struct Case {
        const char* head;   // up to the filler
        const char* tail;   // after it
        Bytes before;       // the code between the loop start and the filler
        uint32_t fill;
        Bytes branch;       // the code after the filler
    };
    const Case cases[] = {
        {": t begin", "-1 until ;", {}, 114, {0x83, 0xEE, 0x04, 0xC7, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xAD, 0x0B, 0xC0, 0x74, 0x80}},
        {": t begin", "-1 until ;", {}, 115, {0x83, 0xEE, 0x04, 0xC7, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xAD, 0x0B, 0xC0, 0x0F, 0x84, 0x7B, 0xFF, 0xFF, 0xFF}},
        {": t begin 0 while", "repeat ;", {0x83, 0xEE, 0x04, 0xC7, 0x06, 0, 0, 0, 0, 0xAD, 0x0B, 0xC0, 0x0F, 0x84, 0x6E, 0, 0, 0}, 108, {0xEB, 0x80}},
        {": t begin 0 while", "repeat ;", {0x83, 0xEE, 0x04, 0xC7, 0x06, 0, 0, 0, 0, 0xAD, 0x0B, 0xC0, 0x0F, 0x84, 0x72, 0, 0, 0}, 109, {0xE9, 0x7C, 0xFF, 0xFF, 0xFF}},
        {": t begin", "again ;", {}, 0, {0xE9, 0xFB, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        CompilerSession s;
        s.line(c.head);
        filler(c.fill);
        s.line(c.tail);
        Bytes expected = c.before;
        expected.insert(expected.end(), c.fill, 0x90);
        expected.insert(expected.end(), c.branch.begin(), c.branch.end());
        Bytes code = s.code("t");
        EXPECT_EQ(Bytes(code.begin(), code.begin() + std::min(code.size(), expected.size())), expected)
            << c.head << " " << c.fill << " " << c.tail;
        EXPECT_EQ(code[expected.size()], 0xC3) << c.head << " " << c.fill;
    }
}

TEST(ControlConditionals, SafeIfAndUntilCheckTheirFlagButWhileDoesNot) {
    CompilerSession s;
    set_switch(var_safe, true);
    uint32_t start = next_definition_start();
    s.line(": t if then begin 0 until begin 0 while repeat ;");
    uint32_t check = stack_params_routine(1);
    Expected e(start);
    e.call(check).bytes(pop_flag).bytes({0x0F, 0x84, 0, 0, 0, 0});
    // 0 with ?safe on: the overflow check inside its push.
    uint32_t until_start = e.size();
    e.bytes({0x83, 0xEE, 0x04}).call(stack_overflow_routine()).bytes({0xC7, 0x06, 0, 0, 0, 0});
    e.call(check).bytes(pop_flag).bytes({0x74, uint8_t(until_start - (e.size() + 2))});
    uint32_t while_start = e.size();
    e.bytes({0x83, 0xEE, 0x04}).call(stack_overflow_routine()).bytes({0xC7, 0x06, 0, 0, 0, 0});
    e.bytes(pop_flag).bytes({0x0F, 0x84, 2, 0, 0, 0});
    e.bytes({0xEB, uint8_t(while_start - (e.size() + 2))});
    EXPECT_EQ(s.code("t"), e.end());
}

TEST(ControlConditionals, IndefiniteLoopsRun) {
    CompilerSession s;
    define_helper_words(s);
    // until leaves on a true flag; while leaves on a false one.
    s.line(": up begin dup 1 plus dup zeq until ;");
    s.line(": down begin dup while dup -1 plus repeat ;");
    s.line(": once begin 7 -1 until ;");
    s.line(": never 5 begin 0 while 6 repeat ;");
    EXPECT_EQ(s.run_word("up", {-3}), (Stack{-3, -2, -1, 0}));
    EXPECT_EQ(s.run_word("down", {3}), (Stack{3, 2, 1, 0}));
    EXPECT_EQ(s.run_word("down", {0}), (Stack{0}));
    EXPECT_EQ(s.run_word("once"), (Stack{7}));
    EXPECT_EQ(s.run_word("never"), (Stack{5}));
}

TEST(ControlConditionals, NestedConditionalsPickTheirBranches) {
    CompilerSession s;
    define_helper_words(s);
    // ( a b -- n ): 3 for a and b, 2 for a alone, 1 for b alone, 0 for none.
    s.line(": sel if if 3 else 1 then else if 2 else 0 then then ;");
    EXPECT_EQ(s.run_word("sel", {1, 1}), (Stack{3}));
    EXPECT_EQ(s.run_word("sel", {1, 0}), (Stack{2}));
    EXPECT_EQ(s.run_word("sel", {0, 1}), (Stack{1}));
    EXPECT_EQ(s.run_word("sel", {0, 0}), (Stack{0}));
}

// then is a branch target: the call before it stays a call, and the code
// after then is not folded with a literal before it. begin likewise.
TEST(ControlConditionals, BranchTargetsStopTheTailCallAndTheFolder) {
    CompilerSession s;
    s.line(": seven 7 ;");
    uint32_t start = next_definition_start();
    s.line(": t if seven then ;");
    Expected e(start);
    e.bytes(pop_flag).bytes({0x0F, 0x84, 5, 0, 0, 0}).call(s.word("seven")->Code);
    EXPECT_EQ(s.code("t"), e.end());
    EXPECT_EQ(s.run_word("t", {0}), (Stack{}));
    EXPECT_EQ(s.run_word("t", {1}), (Stack{7}));

    start = next_definition_start();
    s.line(": f 2 3 begin * -1 until ;");
    Expected f(start);
    f.push(2).push(3).bytes({0xAD, 0xF7, 0x2E, 0x89, 0x06}).push(-1).bytes(pop_flag).bytes({0x74, 0xED});
    EXPECT_EQ(s.code("f"), f.end());
    EXPECT_EQ(s.run_word("f"), (Stack{6}));

    start = next_definition_start();
    s.line(": g 1 if 2 3 then * ;");
    Expected g(start);
    g.push(1).bytes(pop_flag).bytes({0x0F, 0x84, 0x12, 0, 0, 0}).push(2).push(3).bytes({0xAD, 0xF7, 0x2E, 0x89, 0x06});
    EXPECT_EQ(s.code("g"), g.end());
}

// An exit inside a conditional: the call after then stays a call and the
// definition ends with a return that the exit reaches.
TEST(ControlConditionals, AnExitInsideIfReachesTheFinalReturn) {
    CompilerSession s;
    s.line(": seven 7 ;");
    uint32_t start = next_definition_start();
    s.line(": t if exit then seven ;");
    Expected e(start);
    e.bytes(pop_flag).bytes({0x0F, 0x84, 5, 0, 0, 0}).bytes({0xEB, 0x08, 0x90, 0x90, 0x90}).call(s.word("seven")->Code);
    EXPECT_EQ(s.code("t"), e.end());
    EXPECT_EQ(s.run_word("t", {1}), (Stack{}));
    EXPECT_EQ(s.run_word("t", {0}), (Stack{7}));
}

// The local-counter loops decrement a cell of the frame that 1loc ... 4loc
// make; the frame is written here as the enter instruction they compile.
TEST(ControlConditionals, LocalCounterLoopsDecrementTheirCell) {
    const Bytes enter_one_cell_from_stack = {0xC8, 0x04, 0x00, 0x00, 0xAD, 0x89, 0x45, 0xFC};
    CompilerSession s;
    uint32_t start = next_definition_start();
    s.line(": t");
    for (uint8_t b : enter_one_cell_from_stack) emit_byte(b);
    definition_flags.local_frame = 1;
    s.line("begin 7 loop0 ;");
    Expected e(start);
    e.bytes(enter_one_cell_from_stack).push(7).bytes({0xFF, 0x4D, 0xFC, 0x75, 0xF2, 0xC9});
    EXPECT_EQ(s.code("t"), e.end());
    EXPECT_EQ(s.run_word("t", {3}), (Stack{7, 7, 7}));
    EXPECT_EQ(s.run_word("t", {1}), (Stack{7}));

    for (uint32_t k = 0; k < 4; ++k) {
        for (uint32_t fill : {123u, 124u}) {
            std::string name = ": u" + std::to_string(k) + "_" + std::to_string(fill);
            s.line(name.c_str());
            for (uint8_t b : {0xC8, 0x10, 0x00, 0x00}) emit_byte(b);
            definition_flags.local_frame = 4;
            s.line("begin");
            filler(fill);
            std::string closer = "loop" + std::to_string(k) + " ;";
            s.line(closer.c_str());
            Bytes code = s.code(name.c_str() + 2);
            Bytes tail(code.begin() + 4 + fill, code.begin() + 4 + fill + 3);
            EXPECT_EQ(tail, (Bytes{0xFF, 0x4D, uint8_t(-4 - 4 * int(k))})) << k;
            Bytes branch(code.begin() + 7 + fill, code.end());
            if (fill == 123) EXPECT_EQ(Bytes(branch.begin(), branch.begin() + 3), (Bytes{0x75, 0x80, 0xC9})) << k;
            else EXPECT_EQ(Bytes(branch.begin(), branch.begin() + 7), (Bytes{0x0F, 0x85, 0x7B, 0xFF, 0xFF, 0xFF, 0xC9})) << k;
        }
    }
}

}  // namespace
