// dup and *: what they do in execute state, the inline code they compile in
// each form (general, one literal, two literals), the switches, and the
// code run.
#include <gtest/gtest.h>

#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// The nine bytes of an unchecked literal push: sub esi,4, then mov dword ptr [esi] with the value
// as a 32-bit immediate, lowest byte first. For 42 the last four bytes are 2A 00 00 00.
Bytes push_of(int32_t v) {
    return {0x83, 0xEE, 0x04, 0xC7, 0x06, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The body of a definition: its code without the return and the padding.
Bytes body(const CompilerSession& s, const char* name) {
    Bytes code = s.code(name);
    while (!code.empty() && code.back() == 0x90) code.pop_back();
    // One return at most is removed, and only after the padding that follows it. The return keeps
    // the padding loop away from the code proper, so a last instruction ending in 0x90 stays
    // whole.
    if (!code.empty() && code.back() == 0xC3) code.pop_back();
    return code;
}

TEST(Primitives, SquareCompilesDupAndStarInline) {
    CompilerSession s;
    s.line(": sq dup * ;");
    // Dup copies the top through EAX. Star then pops one factor with lods, which also moves ESI up
    // a cell, multiplies by the cell now on top and overwrites it. That makes 13 bytes with the
    // return, and three nops fill up to 16.
    EXPECT_EQ(s.code("sq"), (Bytes{0x8B, 0x06, 0x83, 0xEE, 0x04, 0x89, 0x06, 0xAD, 0xF7, 0x2E, 0x89, 0x06, 0xC3,
                                   0x90, 0x90, 0x90}));
    EXPECT_EQ(disassemble(s.code("sq")),
              (std::vector<std::string>{"mov eax,DWORD PTR [esi]", "sub esi,0x4", "mov DWORD PTR [esi],eax",
                                        "lods eax,DWORD PTR ds:[esi]", "imul DWORD PTR [esi]",
                                        "mov DWORD PTR [esi],eax", "ret", "nop", "nop", "nop"}));
    EXPECT_EQ(s.run_word("sq", {5}), (Stack{25}));
    EXPECT_EQ(s.run_word("sq", {-12}), (Stack{144}));
}

TEST(Primitives, SafeSquareChecksItsParametersAndThePush) {
    CompilerSession s;
    set_switch(var_safe, true);
    s.line(": sq dup * ;");
    const WordRecord* sq = s.word("sq");
    Bytes code = s.code("sq");
    ASSERT_EQ(code.size(), 28u);  // a multiple of 4 already: no padding
    EXPECT_EQ(code[0], 0xE8);
    // Dup needs one cell, so its parameter check comes before anything is read.
    EXPECT_EQ(call_target(sq, 0), stack_params_routine(1));
    EXPECT_EQ(Bytes(code.begin() + 5, code.begin() + 10), (Bytes{0x8B, 0x06, 0x83, 0xEE, 0x04}));
    EXPECT_EQ(code[10], 0xE8);
    // The overflow check sits between the move of ESI and the store, so a refused cell is never
    // written.
    EXPECT_EQ(call_target(sq, 10), relocated(system_routines().stack_overflow));
    EXPECT_EQ(Bytes(code.begin() + 15, code.begin() + 17), (Bytes{0x89, 0x06}));
    EXPECT_EQ(code[17], 0xE8);
    EXPECT_EQ(call_target(sq, 17), stack_params_routine(2));
    EXPECT_EQ(Bytes(code.begin() + 22, code.end()),
              (Bytes{0xAD, 0xF7, 0x2E, 0x89, 0x06, 0xC3}));
}

// The checks return with every register as it was: dup's value waits in
// EAX across ?StackOverflow.
TEST(Primitives, SafeSquareRuns) {
    CompilerSession s;
    set_switch(var_safe, true);
    s.line(": sq dup * ;");
    EXPECT_EQ(s.run_word("sq", {5}), (Stack{25}));
}

TEST(Primitives, SafeCodeReportsAnEmptyStack) {
    // The report ends the process that runs the word, so the failing call is made in a child and
    // judged by its output.
    ChildRun r = run_in_child([] {
        CompilerSession s;
        set_switch(var_safe, true);
        s.line(": sq dup * ;");
        s.run_word("sq", {});
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find("Stack -> underflow"), std::string::npos) << r.output;
}

TEST(Primitives, SafeDupReportsTheSixteenthCell) {
    ChildRun r = run_in_child([] {
        CompilerSession s;
        set_switch(var_safe, true);
        s.line(": d dup ;");
        // Parentheses give fifteen cells holding 1; braces would give the two cells 15 and 1.
        s.run_word("d", Stack(15, 1));
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find("Stack -> overflow"), std::string::npos) << r.output;
}

// One literal operand folds into the multiplication.
TEST(Primitives, StarByALiteralFoldsIntoAnImmediateForm) {
    struct Case {
        int32_t factor;
        bool trap;
        Bytes code;
    };
    // Factors at the edges of the forms: -128 and 127 still fit the sign-extended byte of the
    // short imul, while 128 needs the four-byte immediate. The store after imul leaves the flags
    // alone, so the closing into (0xCE) still sees the overflow of the multiplication.
    const Case cases[] = {
        {2, false, {0xD1, 0x26}},
        {2, true, {0xD1, 0x26, 0xCE}},
        {4, false, {0xC1, 0x26, 0x02}},
        // The two-bit shift defines no overflow flag: with the trap, 4
        // multiplies.
        {4, true, {0x8B, 0x06, 0x6B, 0xC0, 0x04, 0x89, 0x06, 0xCE}},
        {3, false, {0x8B, 0x06, 0x6B, 0xC0, 0x03, 0x89, 0x06}},
        {-128, false, {0x8B, 0x06, 0x6B, 0xC0, 0x80, 0x89, 0x06}},
        {127, true, {0x8B, 0x06, 0x6B, 0xC0, 0x7F, 0x89, 0x06, 0xCE}},
        {128, false, {0x8B, 0x06, 0x69, 0xC0, 0x80, 0x00, 0x00, 0x00, 0x89, 0x06}},
        {-100000, false, {0x8B, 0x06, 0x69, 0xC0, 0x60, 0x79, 0xFE, 0xFF, 0x89, 0x06}},
    };
    for (const Case& c : cases) {
        CompilerSession s;
        // Set before the definition, because the trap is compiled into the word or left out of it.
        set_switch(var_iarithoverflow, c.trap);
        char source[64];
        snprintf(source, sizeof source, ": t %d * ;", c.factor);
        s.line(source);
        EXPECT_EQ(body(s, "t"), c.code) << c.factor << (c.trap ? " with trap" : "");
        // No product here leaves the 32-bit range, so the trapped forms must return normally too.
        EXPECT_EQ(s.run_word("t", {-7}), (Stack{-7 * c.factor})) << c.factor;
    }
}

TEST(Primitives, TwoLiteralsFoldIntoOneAndChainsFoldFurther) {
    CompilerSession s;
    s.line(": t 6 7 * ;");
    EXPECT_EQ(body(s, "t"), push_of(42));
    // 2 3 * becomes a push of 6, which is again a literal for the second star: 6 * 4 gives 24.
    s.line(": u 2 3 * 4 * ;");
    EXPECT_EQ(body(s, "u"), push_of(24));
    // Folded at compile time: wraps to 32 bits with no trap, whatever the switch.
    set_switch(var_iarithoverflow, true);
    s.line(": v 65536 65536 * 65537 65537 * ;");
    // 65536 squared is 2^32, which wraps to 0; 65537 squared is 2^32 + 131073, which leaves
    // 131073. The second star takes just the two literals next to it, so the push of 0 stays.
    EXPECT_EQ(body(s, "v"), push_of(0) + push_of(131073));
    EXPECT_EQ(s.run_word("v"), (Stack{0, 131073}));
}

TEST(Primitives, WithSafeAFoldedProductIsCheckedAndNumbersDoNotFold) {
    CompilerSession s;
    set_switch(var_safe, true);
    // Numbers carry the check inside their push: no fold, the general form.
    s.line(": t 6 7 * ;");
    Bytes code = body(s, "t");
    // Each number is a 9-byte push with a 5-byte check call in it; star adds its own 5-byte check
    // call and 5 bytes of multiplication.
    ASSERT_EQ(code.size(), 14u + 14u + 5u + 5u);
    EXPECT_EQ(Bytes(code.end() - 5, code.end()), (Bytes{0xAD, 0xF7, 0x2E, 0x89, 0x06}));
    EXPECT_EQ(s.run_word("t"), (Stack{42}));
    // Pushes compiled by `literal` are plain and fold; the result is checked.
    s.line(": u [ 6 ] literal [ 7 ] literal * ;");
    const WordRecord* u = s.word("u");
    code = body(s, "u");
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 9), push_of(42));
    ASSERT_EQ(code.size(), 14u);
    // The one check left follows the folded push, at offset 9.
    EXPECT_EQ(call_target(u, 9), relocated(system_routines().stack_overflow));
}

TEST(Primitives, WithoutOptimizeNothingFolds) {
    CompilerSession s;
    set_switch(var_optimize, false);
    s.line(": t 6 7 * ;");
    EXPECT_EQ(body(s, "t"), push_of(6) + push_of(7) + (Bytes{0xAD, 0xF7, 0x2E, 0x89, 0x06}));
    EXPECT_EQ(s.run_word("t"), (Stack{42}));
}

TEST(Primitives, ALiteralBeforeTheBarrierStays) {
    CompilerSession s;
    s.line(": t 6");
    // A branch target here, as a control word would mark it.
    sys.OptBarrier = sys.CodeHere;
    s.line("7 * ;");
    // A branch landing on the barrier skips the push of 6, so 6 may not be merged into the code
    // after it. The 7 lies wholly behind the barrier and still folds into star.
    EXPECT_EQ(body(s, "t"), push_of(6) + (Bytes{0x8B, 0x06, 0x6B, 0xC0, 0x07, 0x89, 0x06}));
    EXPECT_EQ(s.run_word("t"), (Stack{42}));
    // The barrier at the literal's own start lets it fold.
    s.line(": u");
    sys.OptBarrier = sys.CodeHere;
    s.line("6 7 * ;");
    EXPECT_EQ(body(s, "u"), push_of(42));
}

TEST(Primitives, ALiteralBeforeTheDefinitionStays) {
    CompilerSession s;
    // A literal push ending exactly where the next definition starts.
    for (int i = 0; i < 3; ++i) emit_byte(0x90);
    compile_literal(6);
    // Three nops and the nine-byte push make twelve bytes. Unaligned, padding would part the push
    // from the definition and the test would prove nothing.
    ASSERT_EQ(code_here_address() % 4, 0u);
    s.line(": t * ;");
    EXPECT_EQ(body(s, "t"), (Bytes{0xAD, 0xF7, 0x2E, 0x89, 0x06}));
}

TEST(Primitives, CompiledStarWrapsOrTrapsAsTheSwitchSaid) {
    CompilerSession s;
    s.line(": mul * ;");
    EXPECT_EQ(s.run_word("mul", {65536, 65536}), (Stack{0}));
    // The product is exactly -2^31, the lowest value that fits, so it is no overflow.
    EXPECT_EQ(s.run_word("mul", {-65536, 32768}), (Stack{int32_t(0x80000000)}));
    ChildRun r = run_in_child([] {
        CompilerSession s;
        set_switch(var_iarithoverflow, true);
        s.line(": mul * ;");
        // Leaving through _exit prints no overflow report, so a failure in these two steps shows
        // up in the output check below.
        if (body(s, "mul") != Bytes{0xAD, 0xF7, 0x2E, 0x89, 0x06, 0xCE}) _exit(3);
        if (s.run_word("mul", {-65536, 32768}) != Stack{int32_t(0x80000000)}) _exit(4);
        // 2^16 * 2^15 is 2^31, one more than the largest cell value.
        s.run_word("mul", {65536, 32768});
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find("Integer arithmetic overflow"), std::string::npos) << r.output;
}

TEST(Primitives, ATrappedShiftByOneReportsOverflowExactly) {
    CompilerSession s;
    set_switch(var_iarithoverflow, true);
    s.line(": twice 2 * ; : quad 4 * ;");
    // Shifting left by one sets the overflow flag only when the sign changes: 0xC0000000 becomes
    // 0x80000000 and stays negative, so nothing traps.
    EXPECT_EQ(s.run_word("twice", {-1073741824}), (Stack{int32_t(0x80000000)}));
    EXPECT_EQ(s.run_word("quad", {-536870912}), (Stack{int32_t(0x80000000)}));
    for (const char* word : {"twice", "quad"}) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            set_switch(var_iarithoverflow, true);
            s.line(": twice 2 * ; : quad 4 * ;");
            // 2^30 overflows in both words: doubled it is 2^31, which changes the sign, and times
            // four it is 2^32, whose low 32 bits are 0.
            s.run_word(word, {1073741824});
        });
        EXPECT_FALSE(r.returned()) << word;
        EXPECT_NE(r.output.find("Integer arithmetic overflow"), std::string::npos) << word << r.output;
    }
}

TEST(Primitives, InExecuteStateTheyOperateAndCheck) {
    CompilerSession s;
    s.line("6 dup");
    EXPECT_EQ(s.stack(), (Stack{6, 6}));
    // The stack lasts from one line to the next, so star finds the two sixes that dup left.
    s.line("*");
    EXPECT_EQ(s.stack(), (Stack{36}));
    s.set_stack({-3, 5});
    s.line("*");
    EXPECT_EQ(s.stack(), (Stack{-15}));
}

TEST(Primitives, InExecuteStateErrorsAreAlwaysReported) {
    struct Case {
        Stack stack;
        const char* source;
        const char* message;
    };
    // No switch is turned on for these cases, so the stack checks come from the words'
    // execute-state behaviour and not from compiled checks.
    const Case cases[] = {
        {{}, "dup", "Stack -> underflow"},
        {{1}, "*", "Stack -> underflow"},
        {Stack(15, 1), "dup", "Stack -> overflow"},
        // The trap does not depend on ?iarithoverflow in execute state.
        {{65536, 32768}, "*", "Integer arithmetic overflow"},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.set_stack(c.stack);
            s.line(c.source);
        });
        EXPECT_FALSE(r.returned()) << c.source;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.source << " printed " << r.output;
    }
}

}  // namespace
