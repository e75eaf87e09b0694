// Colon definitions from `:` to `;`: the code they leave, byte for byte, the
// epilogue (exits, tail call, padding), the word record, the states and the
// errors of the compiling words.
#include <gtest/gtest.h>

#include "compiler/codegen.h"
#include "compiler/colon_words.h"
#include "compiler/definition_state.h"
#include "compiler/exit_list.h"
#include "compiler/structures.h"
#include "dictionary/dictionary.h"
#include "kernel/system_code.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Appends v low byte first, the order in which x86 stores displacements and immediates.
void append_dword(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The push takes 9 bytes and the return 1, so two nops bring the size to 12. CodeEnd is the
// address of the last byte, padding included, hence start + 11 and not start + 12. Closing the
// definition also clears State, DefWord and BreakCounter.
TEST(ColonWords, FiveIsALiteralPushAndAReturnPaddedToFour) {
    CompilerSession s;
    uint32_t start = sys.CodeBase + sys.CodeHere;
    ASSERT_EQ(start % 4, 0u);
    s.line(": five 5 ;");
    const WordRecord* five = s.word("five");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->Code, start);
    EXPECT_EQ(s.code("five"), (Bytes{0x83, 0xEE, 0x04, 0xC7, 0x06, 0x05, 0x00, 0x00, 0x00, 0xC3, 0x90, 0x90}));
    EXPECT_EQ(five->Size, 12);
    EXPECT_EQ(five->CodeEnd, start + 11);
    EXPECT_EQ(five->Attributes, attr::colon);
    EXPECT_EQ(sys.CodeBase + sys.CodeHere, start + 12);
    EXPECT_EQ(sys.State, 0);
    EXPECT_EQ(sys.DefWord, 0u);
    EXPECT_EQ(sys.BreakCounter, 0u);
    EXPECT_EQ(disassemble(s.code("five")),
              (std::vector<std::string>{"sub esi,0x4", "mov DWORD PTR [esi],0x5", "ret", "nop", "nop"}));
    EXPECT_EQ(s.run_word("five"), (Stack{5}));
}

// The record exists as soon as the name is read, but the smudge bit hides it from lookup until `;`
// clears it. An empty body still gets its return, padded with three nops.
TEST(ColonWords, WhileOpenTheDefinitionIsSmudgedAndBreakIsHeldOff) {
    CompilerSession s;
    s.line(": half");
    EXPECT_EQ(sys.State, 0xFF);
    EXPECT_EQ(sys.BreakCounter, 1u);
    EXPECT_EQ(sys.LastCallTarget, 0u);
    EXPECT_EQ(sys.OptBarrier, 0u);
    const WordRecord* w = word_record(sys.DefWord);
    EXPECT_STREQ(w->Name, "half");
    EXPECT_EQ(w->Attributes, attr::colon | attr::smudge);
    EXPECT_EQ(s.word("half"), nullptr);  // smudged: not found
    EXPECT_EQ(open_definition(), w);
    s.line(";");
    EXPECT_NE(s.word("half"), nullptr);
    EXPECT_EQ(s.code("half"), (Bytes{0xC3, 0x90, 0x90, 0x90}));
    EXPECT_EQ(open_definition(), nullptr);
}

// Call and jump are both 5 bytes with a displacement relative to their end, so the epilogue can
// change E8 to E9 in place, and call_target reads either. No return follows: f1's own return goes
// back to the caller of f2. That leaves 5 bytes and three nops.
TEST(ColonWords, AFinalCallOfTheLastWordBecomesAJump) {
    CompilerSession s;
    s.line(": f1 dup ;");
    s.line(": f2 f1 ;");
    const WordRecord* f1 = s.word("f1");
    const WordRecord* f2 = s.word("f2");
    EXPECT_EQ(f2->Size, 8);
    Bytes code = s.code("f2");
    EXPECT_EQ(code[0], 0xE9);
    EXPECT_EQ(call_target(f2, 0), f1->Code);
    EXPECT_EQ(Bytes(code.begin() + 5, code.end()), (Bytes{0x90, 0x90, 0x90}));
    char jump[32];
    snprintf(jump, sizeof jump, "jmp 0x%x", f1->Code);
    EXPECT_EQ(disassemble(code, f2->Code), (std::vector<std::string>{jump, "nop", "nop", "nop"}));
    EXPECT_EQ(s.run_word("f2", {3}), (Stack{3, 3}));
}

TEST(ColonWords, AFinalCallStaysACallWhenItIsNotTheLastCompiledWord) {
    CompilerSession s;
    s.line(": f1 dup ;");
    // `literal` compiles no call: LastCallTarget is still f1 but the last
    // instructions are a literal push.
    s.line(": f2 f1 7 ;");
    // The call takes 0..4 and the push 5..13, so the return is at 14. Turning the call into a jump
    // would skip the push of 7.
    Bytes code = s.code("f2");
    EXPECT_EQ(code[0], 0xE8);
    EXPECT_EQ(code[14], 0xC3);
    // A call compiled by `compile` is not the last call compiled.
    s.line(": imm 1 ;");
    // The bit is set in the record by hand, because `compile` accepts immediate words and refuses
    // the others.
    word_record(s.word_offset("imm"))->Attributes |= attr::immediate;
    s.line(": f3 compile imm ;");
    EXPECT_EQ(s.code("f3")[0], 0xE8);
    EXPECT_EQ(s.code("f3")[5], 0xC3);
    EXPECT_EQ(call_target(s.word("f3"), 0), s.word("imm")->Code);
}

TEST(ColonWords, AnExitReachesTheReturnThroughAShortJump) {
    CompilerSession s;
    s.line(": f1 dup ;");
    s.line(": f3 dup exit f1 ;");
    // dup (7 bytes), exit at 7: EB 08 and three nops land at 17, after the
    // call of f1 (12..16), which stays a call because of the exit.
    Bytes code = s.code("f3");
    // The bytes are 7 + 5 + 5 + 1 = 18, padded to 20. The short jump ends at 9, and 9 + 8 = 17 is
    // the return. Had f1 run as well, the stack below would hold three 4s.
    ASSERT_EQ(code.size(), 20u);
    EXPECT_EQ(Bytes(code.begin() + 7, code.begin() + 12), (Bytes{0xEB, 0x08, 0x90, 0x90, 0x90}));
    EXPECT_EQ(code[12], 0xE8);
    EXPECT_EQ(call_target(s.word("f3"), 12), s.word("f1")->Code);
    EXPECT_EQ(Bytes(code.begin() + 17, code.end()), (Bytes{0xC3, 0x90, 0x90}));
    EXPECT_EQ(exit_list_count(), 0u);
    EXPECT_EQ(s.run_word("f3", {4}), (Stack{4, 4}));
}

// The exit lands d bytes after its 5-byte jump: below 125 the short form,
// from 125 the 32-bit displacement.
TEST(ColonWords, AnExitShortensUpTo124BytesAhead) {
    struct Case {
        uint32_t distance;
        Bytes jump;
    };
    // A short jump is 2 bytes and its displacement counts from there, so it must also cross the
    // three nops: distance + 3. At 124 that is 127, the largest signed byte. At 125 it would be
    // 128, so the 5-byte jump stays and holds the plain distance, 0x7D; 300 is 0x12C.
    const Case cases[] = {
        {0, {0xEB, 0x03, 0x90, 0x90, 0x90}},
        {124, {0xEB, 0x7F, 0x90, 0x90, 0x90}},
        {125, {0xE9, 0x7D, 0x00, 0x00, 0x00}},
        {300, {0xE9, 0x2C, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        CompilerSession s;
        s.line(": t exit");
        // The filler is emitted directly, one nop a byte, so the distance is exact and the code
        // can still be run.
        for (uint32_t i = 0; i < c.distance; ++i) emit_byte(0x90);
        s.line(";");
        Bytes code = s.code("t");
        EXPECT_EQ(Bytes(code.begin(), code.begin() + 5), c.jump) << c.distance;
        EXPECT_EQ(code[5 + c.distance], 0xC3) << c.distance;
        EXPECT_EQ(s.run_word("t", {9}), (Stack{9})) << c.distance;
    }
}

TEST(ColonWords, SixteenExitsAllLandAtTheEpilogue) {
    CompilerSession s;
    s.line(": t");
    for (int i = 0; i < 16; ++i) s.line("exit");
    s.line(";");
    Bytes code = s.code("t");
    // Sixteen jumps of 5 bytes and the return make 81, padded to 84. The first exit has 75 bytes
    // to cross and the last none, so all of them fit the short form.
    ASSERT_EQ(code.size(), 84u);
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t d = 5 * (15 - i);  // bytes between this jump's end and the return
        EXPECT_EQ(Bytes(code.begin() + 5 * i, code.begin() + 5 * i + 2), (Bytes{0xEB, uint8_t(d + 3)})) << i;
    }
    EXPECT_EQ(code[80], 0xC3);
}

// There is no `;` in the source: the refusal comes from the exit that finds the list full, not
// from the epilogue that patches the jumps.
TEST(ColonWords, TheSeventeenthExitIsError71) {
    ChildRun r = run_in_child([] {
        CompilerSession s;
        s.line(": t");
        for (int i = 0; i < 17; ++i) s.line("exit");
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find("Too many EXIT into a colon definition"), std::string::npos) << r.output;
}

TEST(ColonWords, WithSafeANumberCarriesTheOverflowCheckInsideItsPush) {
    CompilerSession s;
    set_switch(var_safe, true);
    s.line(": g 7 ;");
    const WordRecord* g = s.word("g");
    Bytes expected{0x83, 0xEE, 0x04, 0xE8};
    // The call occupies bytes 3 to 7, so its displacement counts from g->Code + 8. It stands
    // between lowering esi and storing the number, so the check sees the stack pointer already
    // moved and runs before the write.
    append_dword(expected, relocated(system_routines().stack_overflow) - (g->Code + 8));
    for (uint8_t b : {0xC7, 0x06, 0x07, 0x00, 0x00, 0x00, 0xC3, 0x90}) expected.push_back(b);
    EXPECT_EQ(s.code("g"), expected);
    EXPECT_EQ(s.run_word("g"), (Stack{7}));
}

TEST(ColonWords, LiteralCompilesTheValueComputedBetweenBrackets) {
    CompilerSession s;
    // Between the brackets 6 7 * is executed during compilation and leaves 42 on the data stack.
    // `literal` takes it from there, which is why the stack must be empty afterwards.
    s.line(": t [ 6 7 * ] literal ;");
    EXPECT_EQ(s.code("t"), (Bytes{0x83, 0xEE, 0x04, 0xC7, 0x06, 42, 0, 0, 0, 0xC3, 0x90, 0x90}));
    EXPECT_TRUE(s.stack().empty());
    // `literal` compiles the plain push even with ?safe on.
    set_switch(var_safe, true);
    s.line(": u [ 5 ] literal ;");
    EXPECT_EQ(s.code("u"), (Bytes{0x83, 0xEE, 0x04, 0xC7, 0x06, 5, 0, 0, 0, 0xC3, 0x90, 0x90}));
}

// State alone does not tell whether a definition is open: after `[` it is 0, yet the open record
// remains and `]` resumes compiling into it. 2 and 3 are executed at once and land on the stack,
// while 1 and 4 go into the code of t.
TEST(ColonWords, BracketsLeaveTheDefinitionOpen) {
    CompilerSession s;
    s.line(": t 1 [");
    EXPECT_EQ(sys.State, 0);
    EXPECT_NE(open_definition(), nullptr);
    s.line("2 3 ] 4 ;");
    EXPECT_EQ(s.stack(), (Stack{2, 3}));
    // Drops the 2 and 3 left by the bracketed part before t is run.
    s.set_stack({});
    EXPECT_EQ(s.run_word("t"), (Stack{1, 4}));
}

// Named alone inside a definition, an immediate word would run during compilation. With `compile`
// before it, its call goes into t and the 7 appears when t runs.
TEST(ColonWords, CompileCallsAnImmediateUserWord) {
    CompilerSession s;
    s.line(": seven 7 ;");
    word_record(s.word_offset("seven"))->Attributes |= attr::immediate;
    s.line(": t compile seven ;");
    EXPECT_EQ(call_target(s.word("t"), 0), s.word("seven")->Code);
    EXPECT_EQ(s.run_word("t"), (Stack{7}));
}

// With ?safe on, the overflow check follows the complete push, at offset 9, unlike a number, whose
// check sits inside the push. The 9 + 5 + 1 bytes pad to 16. Outside a definition the word pushes
// the 4 directly.
TEST(ColonWords, WordSizeCompilesThePushOfFour) {
    CompilerSession s;
    s.line(": w WordSize ;");
    EXPECT_EQ(s.code("w"), (Bytes{0x83, 0xEE, 0x04, 0xC7, 0x06, 4, 0, 0, 0, 0xC3, 0x90, 0x90}));
    set_switch(var_safe, true);
    s.line(": ws WordSize ;");
    Bytes code = s.code("ws");
    ASSERT_EQ(code.size(), 16u);
    EXPECT_EQ(code[9], 0xE8);
    EXPECT_EQ(call_target(s.word("ws"), 9), relocated(system_routines().stack_overflow));
    EXPECT_EQ(s.run_word("ws"), (Stack{4}));
    s.set_stack({});
    s.line("WordSize");
    EXPECT_EQ(s.stack(), (Stack{4}));
}

// HexMode is 0xFF while the mode is open and must be 0 again by the time `;` runs, since `;`
// refuses an open mode.
TEST(ColonWords, HexModeOpensAndClosesInsideADefinition) {
    CompilerSession s;
    s.line(": t [[");
    EXPECT_EQ(sys.HexMode, 0xFF);
    s.line("]] ;");
    EXPECT_EQ(sys.HexMode, 0);
    EXPECT_NE(s.word("t"), nullptr);
}

// Each piece of state is made non-empty first: the exit list by the source line, the flags and the
// structure record by hand. Without this the checks after the reset would pass on state that was
// empty all along.
TEST(ColonWords, QuitEmptiesWhatTheCompilerKeeps) {
    CompilerSession s;
    s.line(": t exit");
    definition_flags.build_seen = 1;
    definition_flags.local_frame = 2;
    structure_push_record(StructureTag::begin, {0});
    reset_compiler_state();
    EXPECT_EQ(exit_list_count(), 0u);
    EXPECT_TRUE(structures_empty());
    EXPECT_EQ(definition_flags.build_seen, 0);
    EXPECT_EQ(definition_flags.local_frame, 0u);
}

// t ends in a call of the last compiled word, which would otherwise become a jump. The frame has
// to be dropped after f1 returns, so the call stays and leave (C9) and ret (C3) follow: 5 + 2
// bytes and one nop. The code is not run, as nothing in it sets up the frame that leave takes
// down.
TEST(ColonWords, ALocalFrameEndsWithLeaveAndNoTailCall) {
    CompilerSession s;
    s.line(": f1 dup ;");
    s.line(": t f1");
    definition_flags.local_frame = 1;  // as 1loc would leave it
    s.line(";");
    Bytes code = s.code("t");
    EXPECT_EQ(code[0], 0xE8);
    EXPECT_EQ(Bytes(code.begin() + 5, code.end()), (Bytes{0xC9, 0xC3, 0x90}));
    EXPECT_EQ(definition_flags.local_frame, 0u);
}

// Each compiling word used where it is not allowed, and each thing `;`
// refuses: the message the error routine prints.
TEST(ColonWords, MisplacedWordsGiveTheirErrors) {
    // One misuse per row. The source line either raises the error itself or only sets the state in
    // which `then` is called.
    struct Case {
        const char* source;
        const char* message;
        // Run after the line: a body whose check no interpreted line reaches
        // (in [[ ]] mode every token but ]] is a byte; ?execute is compiled).
        void (*then)() = nullptr;
    };
    const Case cases[] = {
        {"[", "System must be in compile state, not execute state"},
        {";", "System must be in compile state, not execute state"},
        {"literal", "System must be in compile state, not execute state"},
        {"exit", "System must be in compile state, not execute state"},
        {"[[", "System must be in compile state, not execute state"},
        {"?compile", "System must be in compile state, not execute state"},
        {"]", "Bad use of [ ... ]"},
        {": t :", "System must be in execute state, not compile state"},
        {": t ]", "System must be in execute state, not compile state"},
        {": t", "System must be in execute state, not compile state", word_query_execute},
        {": t literal", "Stack -> underflow"},
        {": t [[", "[[ mode already open", word_open_hex},
        {": t ]]", "[[ mode not open"},
        {": t [[", "[[ mode is not closed", word_semicolon},
        {": t compile nosuchword", "Word not defined"},
        {": t compile", "No word name was specified"},
        {": f1 ; : t compile f1", "'COMPILE' can be used only with immediate words"},
    };
    for (const Case& c : cases) {
        // A child for each row, because the error ends the process that raises it and the next row
        // needs a fresh state.
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.line(c.source);
            // Calls the body of the word directly, past the interpreter, in the state the line has
            // just left.
            if (c.then) c.then();
        });
        EXPECT_FALSE(r.returned()) << c.source;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.source << " printed " << r.output;
    }
}

TEST(ColonWords, CompileRefusesAnImmediateSystemWord) {
    ChildRun r = run_in_child([] {
        CompilerSession s;
        s.line(": sysimm ;");
        // Assigned, not or-ed: the class replaces the colon attribute, so the user-made word is
        // treated as a system word. This refusal is separate from the one for words that are not
        // immediate, and its report begins with the name.
        word_record(s.word_offset("sysimm"))->Attributes = word_class::dual_mode;
        s.line(": t compile sysimm");
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find("sysimm : This system word can't be compiled inside user definitions"),
              std::string::npos)
        << r.output;
}

TEST(ColonWords, SemicolonRefusesAnIncompleteDefiningWord) {
    struct Case {
        uint8_t build, allot, does;
        bool refused;
    };
    // A definition that has seen build> needs both allot and does>. Leaving out either is refused,
    // all three together pass, and so does a definition with none of them.
    const Case cases[] = {
        {1, 0, 0, true}, {1, 1, 0, true}, {1, 0, 1, true}, {1, 1, 1, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.line(": t");
            // Set after `:` has opened the definition and before `;` examines them, so each
            // combination is tested without compiling the words that would set it.
            definition_flags = {c.build, c.allot, c.does, 0};
            s.line(";");
        });
        EXPECT_EQ(r.returned(), !c.refused) << int(c.build) << int(c.allot) << int(c.does);
        EXPECT_EQ(r.output.find("'BUILD> ... ALLOT ... DOES>' construction is incorrect") != std::string::npos,
                  c.refused);
    }
}

// The refusal comes when the name is met in the body, so the source needs no `;`. The class is
// written over the attributes of an ordinary word that has already been closed, and the report
// must hold both the message and that word's name.
TEST(ColonWords, FoundWordsThatCannotBeCompiledAreRefused) {
    struct Case {
        uint8_t attributes;
        const char* message;
    };
    const Case cases[] = {
        {word_class::run_time_routine, "Run time words can't be compiled inside user definitions"},
        {word_class::interactive, "This system word can't be compiled inside user definitions"},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.line(": victim ;");
            word_record(s.word_offset("victim"))->Attributes = c.attributes;
            s.line(": t victim");
        });
        EXPECT_FALSE(r.returned());
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("victim"), std::string::npos) << r.output;
    }
}

// The recorder is a plain function without captures, so what it receives is kept here for the test
// to read. The count is not reset by itself: a test sets it to 0 before it starts.
uint32_t recorded_caller, recorded_callee, recorded_count;
void record(uint32_t caller, uint32_t callee) {
    recorded_caller = caller;
    recorded_callee = callee;
    ++recorded_count;
}

TEST(ColonWords, ACompiledUserWordIsACrossReferenceAndTheLastCallTarget) {
    CompilerSession s;
    set_cross_reference_recorder(record);
    recorded_count = 0;
    // f2 stays open, so DefWord still names the caller. The recorder receives offsets of records,
    // while LastCallTarget holds the address of the code.
    s.line(": f1 ; : f2 f1");
    EXPECT_EQ(recorded_count, 1u);
    EXPECT_EQ(recorded_callee, s.word_offset("f1"));
    EXPECT_EQ(recorded_caller, sys.DefWord);
    EXPECT_EQ(sys.LastCallTarget, s.word("f1")->Code);
    // System words are not entered.
    uint32_t system_word = s.word_offset("f1");
    // f1 itself is turned into a system word, so the second reference to the same word must leave
    // the count at 1.
    word_record(system_word)->Attributes |= attr::system;
    s.line("f1 ;");
    EXPECT_EQ(recorded_count, 1u);
    // The recorder is a setting outside this test's own variables, so it is removed here to keep
    // later definitions from calling it.
    set_cross_reference_recorder(nullptr);
}

}  // namespace
