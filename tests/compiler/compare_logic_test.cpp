// The comparisons and the logic words: the inline code each compiles in its
// forms (general, one literal, two literals, safe), decoded by objdump where
// the encoding is worth a second opinion; the flags and values they give in
// execute state and compiled; their errors.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "compiler/compiled_checks.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"
#include "tests/support/inline_code.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Checks the comparison and logic words in two ways, by the exact bytes they compile and by the
// values they leave. Two tables pair each word with its opcodes and with a C++ function that gives
// the right answer; the tests walk them, define small words around each entry, and compare the
// compiled body with bytes put together by the helpers. The same words are then run, typed
// directly and from compiled code. Runs that must end in a stack error happen in a child, which
// must not return.
struct Comparison {
    const char* word;
    uint8_t skip;  // the jump taken when the relation fails
    bool is_unsigned;
    std::function<bool(int32_t, int32_t)> holds;
};

// The skip byte is the opposite condition: < carries 0x7D, jge, which jumps when a >= b. Other
// tests pick entries by position, [2] for < and [6] for U<, so a new row belongs at the end.
const Comparison comparisons[] = {
    {"==", 0x75, false, [](int32_t a, int32_t b) { return a == b; }},
    {"!=", 0x74, false, [](int32_t a, int32_t b) { return a != b; }},
    {"<", 0x7D, false, [](int32_t a, int32_t b) { return a < b; }},
    {"<=", 0x7F, false, [](int32_t a, int32_t b) { return a <= b; }},
    {">", 0x7E, false, [](int32_t a, int32_t b) { return a > b; }},
    {">=", 0x7C, false, [](int32_t a, int32_t b) { return a >= b; }},
    {"U<", 0x73, true, [](int32_t a, int32_t b) { return uint32_t(a) < uint32_t(b); }},
    {"U<=", 0x77, true, [](int32_t a, int32_t b) { return uint32_t(a) <= uint32_t(b); }},
    {"U>", 0x76, true, [](int32_t a, int32_t b) { return uint32_t(a) > uint32_t(b); }},
    {"U>=", 0x72, true, [](int32_t a, int32_t b) { return uint32_t(a) >= uint32_t(b); }},
};

// The flag in EBX and the last instructions of every form.
Bytes flag_tail(uint8_t skip) { return {skip, 0x01, 0x4B, 0x89, 0x1E}; }

// lods pops the top cell into EAX and cmp sets the deeper cell against it, so the flag overwrites
// the one operand still on the stack. EBX is cleared before the cmp because xor changes the
// processor flags that the jump reads. The jump's displacement of 1 passes over the one-byte dec
// ebx: a failed relation leaves 0, and one that holds turns 0 into -1.
Bytes general_comparison(uint8_t skip) { return Bytes{0xAD, 0x33, 0xDB, 0x39, 0x06} + flag_tail(skip); }

Bytes literal_comparison(const Comparison& c, int32_t literal) {
    // or eax,eax sets the sign and zero flags from the operand and clears overflow, which is all a
    // signed or equality test against 0 needs, in two bytes instead of five. So 0 < expects 0B C0,
    // while 0 U< expects 3D and four zero bytes.
    Bytes compare = literal == 0 && !c.is_unsigned ? Bytes{0x0B, 0xC0} : Bytes{0x3D} + dword_bytes(uint32_t(literal));
    // The operand is read with a plain mov, not popped, because the flag goes back into the same
    // cell and the depth stays the same.
    return Bytes{0x8B, 0x06, 0x33, 0xDB} + compare + flag_tail(c.skip);
}

TEST(CompareLogic, ComparisonsCompileTheirGeneralAndOneLiteralForms) {
    for (const Comparison& c : comparisons) {
        CompilerSession s;
        s.line(definition("g", c.word).c_str());
        EXPECT_EQ(body(s, "g"), general_comparison(c.skip)) << c.word;
        // A literal is always the imm32 form, even when a byte would hold it.
        for (int32_t literal : {5, -1, 0, 100000}) {
            s.line(definition("l", forth_number(literal) + " " + c.word).c_str());
            EXPECT_EQ(body(s, "l"), literal_comparison(c, literal)) << c.word << " " << literal;
        }
    }
}

TEST(CompareLogic, TheComparisonEncodingsDecodeAsIntended) {
    CompilerSession s;
    s.line(": g < ; : z 0 >= ; : u 7 U> ;");
    // Jump targets count from the start of the body: lods, xor, cmp and jge take 1, 2, 2 and 2
    // bytes, so dec ebx is at 7 and the jump goes past it to 8.
    EXPECT_EQ(disassemble(body(s, "g")),
              (std::vector<std::string>{"lods eax,DWORD PTR ds:[esi]", "xor ebx,ebx",
                                        "cmp DWORD PTR [esi],eax", "jge 0x8", "dec ebx", "mov DWORD PTR [esi],ebx"}));
    EXPECT_EQ(disassemble(body(s, "z")), (std::vector<std::string>{"mov eax,DWORD PTR [esi]", "xor ebx,ebx", "or eax,eax",
                                                                    "jl 0x9", "dec ebx", "mov DWORD PTR [esi],ebx"}));
    EXPECT_EQ(disassemble(body(s, "u")), (std::vector<std::string>{"mov eax,DWORD PTR [esi]", "xor ebx,ebx", "cmp eax,0x7",
                                                                    "jbe 0xc", "dec ebx", "mov DWORD PTR [esi],ebx"}));
}

TEST(CompareLogic, SynonymsShareTheirOriginalsCode) {
    CompilerSession s;
    // Equal code addresses mean that what the table proves for == and != also holds for = and <>,
    // which have no rows of their own.
    EXPECT_EQ(s.word("=")->Code, s.word("==")->Code);
    EXPECT_EQ(s.word("<>")->Code, s.word("!=")->Code);
    EXPECT_EQ(s.word("not")->Code, s.word("invert")->Code);
}

// Two literals are not folded: the deeper one stays a push.
TEST(CompareLogic, ComparisonsFoldOneLiteralOnly) {
    CompilerSession s;
    s.line(": t 3 5 < ;");
    EXPECT_EQ(body(s, "t"), push_of(3) + literal_comparison(comparisons[2], 5));
    EXPECT_EQ(s.run_word("t"), (Stack{-1}));
}

// Every relation on pairs that tell signed from unsigned and the edges of
// the range apart, in execute state and in both compiled forms.
TEST(CompareLogic, ComparisonsGiveTrueAsMinusOneAndFalseAsZero) {
    // {-1, 1} is true for < but false for U<, where -1 counts as 4294967295. INT_MIN against
    // INT_MAX overflows the subtraction inside cmp, so a signed jump that looked at the sign alone
    // would answer wrongly. Pairs ending in 0 take the signed words through the or eax,eax form
    // when b is a literal.
    const std::pair<int32_t, int32_t> pairs[] = {
        {0, 0}, {1, 2}, {2, 1}, {-1, 1}, {1, -1}, {-5, -5}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {-1, 0}, {0, -1},
    };
    for (const Comparison& c : comparisons) {
        CompilerSession s;
        s.line(definition("g", c.word).c_str());
        for (auto [a, b] : pairs) {
            Stack expected{c.holds(a, b) ? -1 : 0};
            s.set_stack({a, b});
            s.line(c.word);
            EXPECT_EQ(s.stack(), expected) << a << " " << b << " " << c.word << " executed";
            EXPECT_EQ(s.run_word("g", {a, b}), expected) << a << " " << b << " " << c.word << " compiled";
            s.line(definition("l", forth_number(b) + " " + c.word).c_str());
            EXPECT_EQ(s.run_word("l", {a}), expected) << a << " " << b << " " << c.word << " with a literal";
        }
    }
}

TEST(CompareLogic, SafeComparisonsCheckTheirOperands) {
    CompilerSession s;
    set_switch(var_safe, true);
    // With the switch on, a plain 9 would compile a push with an overflow check, which does not
    // fold; the literal word gives one that does.
    s.line(": g U< ; : l [ 9 ] literal U< ;");
    EXPECT_EQ(body(s, "g"), ExpectedCode().params(2).bytes(general_comparison(0x73)).at(s.word("g")->Code));
    // `literal` compiles a plain push, which folds; one operand is left.
    EXPECT_EQ(body(s, "l"), ExpectedCode().params(1).bytes(literal_comparison(comparisons[6], 9)).at(s.word("l")->Code));
    EXPECT_EQ(s.run_word("l", {8}), (Stack{-1}));
}

TEST(CompareLogic, ALiteralBeforeABranchTargetStaysAPush) {
    CompilerSession s;
    s.line(": t 6");
    // Marks the place after the push as a branch target while t is still open. A jump arriving
    // there brings its own top cell, so < may not take 6 as a constant and must pop whatever is on
    // the stack.
    sys.OptBarrier = sys.CodeHere;
    s.line("< ;");
    EXPECT_EQ(body(s, "t"), push_of(6) + general_comparison(0x7D));
    EXPECT_EQ(s.run_word("t", {5}), (Stack{-1}));
}

struct LogicWord {
    const char* word;
    uint8_t with_register;  // op [esi],eax
    // The middle three bits choose the operation and the low three name [esi]: 0x26 is 00 100 110,
    // operation 4, which is and.
    uint8_t modrm;          // of op dword [esi],imm
    int32_t (*apply)(int32_t, int32_t);
};

const LogicWord logic_words[] = {
    {"and", 0x21, 0x26, [](int32_t a, int32_t b) { return a & b; }},
    {"or", 0x09, 0x0E, [](int32_t a, int32_t b) { return a | b; }},
    {"xor", 0x31, 0x36, [](int32_t a, int32_t b) { return a ^ b; }},
};

TEST(CompareLogic, LogicWordsCompileEachForm) {
    for (const LogicWord& w : logic_words) {
        CompilerSession s;
        s.line(definition("g", w.word).c_str());
        EXPECT_EQ(body(s, "g"), (Bytes{0xAD, w.with_register, 0x06})) << w.word;
        // The byte form wherever sign extension gives the literal back.
        struct Literal {
            int32_t value;
            Bytes code;
        };
        // 127 and -128 are the last values that fit a signed byte. 128 as the byte 0x80 would be
        // extended to -128, so it needs opcode 0x81 with a full dword.
        const Literal literals[] = {
            {127, {0x83, w.modrm, 0x7F}},
            {-128, {0x83, w.modrm, 0x80}},
            {-1, {0x83, w.modrm, 0xFF}},
            {128, Bytes{0x81, w.modrm} + dword_bytes(128)},
            {-129, Bytes{0x81, w.modrm} + dword_bytes(uint32_t(-129))},
            {0x0F0F0F0F, Bytes{0x81, w.modrm} + dword_bytes(uint32_t(0x0F0F0F0F))},
        };
        for (const Literal& l : literals) {
            s.line(definition("l", std::to_string(l.value) + " " + w.word).c_str());
            EXPECT_EQ(body(s, "l"), l.code) << w.word << " " << l.value;
            EXPECT_EQ(s.run_word("l", {0x5A5A5A5A}), (Stack{w.apply(0x5A5A5A5A, l.value)})) << w.word << " " << l.value;
        }
        // Unlike the comparisons, these words fold two literals at compile time: 12 10 and becomes
        // a push of 8, or gives 14, xor gives 6.
        s.line(definition("f", std::string("12 10 ") + w.word).c_str());
        EXPECT_EQ(body(s, "f"), push_of(w.apply(12, 10))) << w.word;
    }
}

TEST(CompareLogic, LogicEncodingsDecodeAsIntended) {
    CompilerSession s;
    s.line(": a and ; : o 200 or ; : x -3 xor ; : n invert ;");
    EXPECT_EQ(disassemble(body(s, "a")),
              (std::vector<std::string>{"lods eax,DWORD PTR ds:[esi]", "and DWORD PTR [esi],eax"}));
    EXPECT_EQ(disassemble(body(s, "o")), (std::vector<std::string>{"or DWORD PTR [esi],0xc8"}));
    EXPECT_EQ(disassemble(body(s, "x")), (std::vector<std::string>{"xor DWORD PTR [esi],0xfffffffd"}));
    EXPECT_EQ(disassemble(body(s, "n")), (std::vector<std::string>{"not DWORD PTR [esi]"}));
}

TEST(CompareLogic, LogicWordsRunAlikeInEveryForm) {
    const std::pair<int32_t, int32_t> pairs[] = {{12, 10}, {-1, 0x1234}, {INT_MIN, -1}, {0, 0}, {0x55AA55AA, 0x0FF00FF0}};
    for (const LogicWord& w : logic_words) {
        CompilerSession s;
        s.line(definition("g", w.word).c_str());
        for (auto [a, b] : pairs) {
            Stack expected{w.apply(a, b)};
            s.set_stack({a, b});
            s.line(w.word);
            EXPECT_EQ(s.stack(), expected) << w.word << " executed";
            EXPECT_EQ(s.run_word("g", {a, b}), expected) << w.word << " compiled";
        }
    }
}

// not is bitwise, not logical: 1 not is -2.
TEST(CompareLogic, InvertIsBitwiseAndFoldsItsLiteral) {
    CompilerSession s;
    s.line("1 not");
    EXPECT_EQ(s.stack(), (Stack{-2}));
    s.set_stack({0});
    s.line("invert");
    EXPECT_EQ(s.stack(), (Stack{-1}));
    // c folds step by step: 12 10 and gives 8, 1 or gives 9, and invert gives -10.
    s.line(": g not ; : f 1 not ; : c 12 10 and 1 or invert ;");
    EXPECT_EQ(body(s, "g"), (Bytes{0xF7, 0x16}));
    EXPECT_EQ(s.run_word("g", {1}), (Stack{-2}));
    EXPECT_EQ(body(s, "f"), push_of(-2));
    // Folded results are pushes themselves: the chain ends in one.
    EXPECT_EQ(body(s, "c"), push_of(~9));
}

TEST(CompareLogic, WithSafeFoldedResultsAreCheckedAndNumbersDoNotFold) {
    CompilerSession s;
    set_switch(var_safe, true);
    s.line(": t 12 10 and ; : u [ 12 ] literal [ 10 ] literal xor ; : v [ 5 ] literal not ; : w not ;");
    // Each number carries its overflow check: the general form, checked.
    Bytes t = body(s, "t");
    // Each number takes 14 bytes: 3 for the sub on ESI, 5 for the call to the overflow check and 6
    // for the mov. The operand check is a 5-byte call and the inline and is 3 bytes. The assertion
    // stops the test before a shorter body could put begin() + 28 out of range.
    ASSERT_EQ(t.size(), 14u + 14u + 5u + 3u);
    EXPECT_EQ(Bytes(t.begin() + 28, t.end()), ExpectedCode().params(2).bytes({0xAD, 0x21, 0x06}).at(s.word("t")->Code + 28));
    EXPECT_EQ(s.run_word("t"), (Stack{8}));
    for (auto [name, value] : {std::pair{"u", 6}, std::pair{"v", -6}})
        EXPECT_EQ(body(s, name), ExpectedCode().push(value).overflow().at(s.word(name)->Code)) << name;
    EXPECT_EQ(body(s, "w"), ExpectedCode().params(1).bytes({0xF7, 0x16}).at(s.word("w")->Code));
}

// on and off push flags; they do not store anything.
TEST(CompareLogic, FlagConstantsPushAndCompileLiterals) {
    CompilerSession s;
    s.set_stack({1234});
    s.line("on off true false");
    EXPECT_EQ(s.stack(), (Stack{1234, -1, 0, -1, 0}));
    // true 5 and folds to -1 & 5, which is 5.
    s.line(": t on ; : f off ; : c true 5 and ;");
    EXPECT_EQ(body(s, "t"), push_of(-1));
    EXPECT_EQ(body(s, "f"), push_of(0));
    // A flag is a literal push like a number: the next word folds it.
    EXPECT_EQ(body(s, "c"), push_of(5));
    set_switch(var_safe, true);
    s.line(": u true ;");
    EXPECT_EQ(body(s, "u"), ExpectedCode().push(-1).overflow().at(s.word("u")->Code));
    ChildRun r = run_in_child([] {
        CompilerSession s;
        // Fifteen cells leave no room for the flag, so pushing it must report an overflow and not
        // return.
        s.set_stack(Stack(15, 1));
        s.line("false");
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find("Stack -> overflow"), std::string::npos) << r.output;
}

TEST(CompareLogic, TooFewOperandsAreError97InExecuteStateAndInSafeCode) {
    struct Case {
        Stack stack;
        const char* source;  // executed, or compiled with ?safe on and run as t
        bool compiled;
    };
    // Each row supplies too few cells. [ 3 ] literal > needs just one, since the 3 is folded into
    // the compare, so it takes an empty stack to make it fail.
    const Case cases[] = {
        {{1}, "<", false},       {{}, "==", false},        {{7}, "and", false},
        {{}, "invert", false},   {{1}, "U>=", true},       {{}, "[ 3 ] literal >", true},
        {{4}, "xor", true},      {{}, "not", true},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            if (c.compiled) {
                // The switch has to be on before t is compiled, because the operand check is part
                // of the generated code.
                set_switch(var_safe, true);
                s.line(definition("t", c.source).c_str());
                s.run_word("t", c.stack);
            } else {
                s.set_stack(c.stack);
                s.line(c.source);
            }
        });
        EXPECT_FALSE(r.returned()) << c.source;
        EXPECT_NE(r.output.find("Stack -> underflow"), std::string::npos) << c.source << " printed " << r.output;
    }
}

}  // namespace
