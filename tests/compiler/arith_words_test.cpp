// The arithmetic words: the exact inline code of the dual-mode ones in their
// general, one-literal and two-literal forms under the switches (decoded by
// objdump as a second opinion), the same results in execute state and in
// every compiled form, overflow and division errors where the switches put
// them, and the ordinary arithmetic and bit words.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "compiler/compiled_checks.h"
#include "dictionary/builtin_words.h"
#include "tests/support/child_reports.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"
#include "tests/support/inline_code.h"
#include "tests/support/run_program.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// A number compiled with ?safe on: the overflow check inside its push.
ExpectedCode& safe_number(ExpectedCode& c, int32_t v) {
    // The push in two halves: 83 EE 04 is sub esi,4, which makes room on the data stack, and C7 06
    // with the 32-bit value stores v there. The check sits between them, so a full stack is
    // reported before the store. c is extended in place and returned, so that calls can be
    // chained.
    return c.bytes({0x83, 0xEE, 0x04}).overflow().bytes(Bytes{0xC7, 0x06} + dword_bytes(uint32_t(v)));
}

// One setting of the three switches that the compiled forms depend on. An empty {} in the tables
// below means these defaults: no stack checks, no overflow trap, folding on.
struct Switches {
    bool safe = false;
    bool trap = false;      // ?iarithoverflow
    bool optimize = true;
};

// Sets all three every time, so that nothing carries over from the case before. It has to run
// before the definition is compiled, because the switches choose the code that is generated; they
// do not change a word that is already compiled.
void apply(const Switches& sw) {
    set_switch(var_safe, sw.safe);
    set_switch(var_iarithoverflow, sw.trap);
    set_switch(var_optimize, sw.optimize);
}

// A word's body, the switches it is compiled under and the code expected for it. The expectation
// is a function, called once the word exists and its code address can be passed to at(). An empty
// instructions list leaves out the comparison with objdump.
struct CodeCase {
    const char* source;
    Switches switches;
    std::function<ExpectedCode()> code;
    std::vector<std::string> instructions;  // when given: objdump's reading of the code
};

// For forms without stack checks, whose bytes are the whole expectation.
ExpectedCode plain(Bytes b) { return ExpectedCode(std::move(b)); }

// The initializers follow the field order safe, trap, optimize.
const Switches safe{true, false, true};
const Switches trap{false, true, true};
const Switches unoptimized{false, false, false};

// In these bytes AD is lodsd, which pops the top of the stack into eax and leaves esi on the next
// item, and CE is into, which traps if the instruction before it set the overflow flag. params(n)
// stands for the ?safe check of n operands: + needs 2, but [ 5 ] literal + needs only 1, since the
// other is in the code. Immediates from -128 to 127 take the sign-extended byte form (83), larger
// ones the 32-bit form (81), hence the cases at 127 and 128.
const std::vector<CodeCase>& code_cases() {
    static const std::vector<CodeCase> cases = {
        // negate: general, one literal (folded to the negated literal).
        {"negate", {}, [] { return plain({0xF7, 0x1E}); }, {"neg DWORD PTR [esi]"}},
        {"negate", safe, [] { return ExpectedCode().params(1).bytes({0xF7, 0x1E}); }, {}},
        {"5 negate", {}, [] { return ExpectedCode().push(-5); }, {}},
        {"[ 5 ] literal negate", safe, [] { return ExpectedCode().push(-5).overflow(); }, {}},
        {"5 negate", safe,
         [] {
             // A number written plainly under ?safe brings its check inside the push, and negate
             // then does not fold it: the push of 5 stays, followed by negate's own check and neg.
             // The form with [ 5 ] literal above does fold, to a checked push of -5.
             ExpectedCode c;
             return safe_number(c, 5).params(1).bytes({0xF7, 0x1E});
         },
         {}},
        {"5 negate", unoptimized, [] { return ExpectedCode().push(5).bytes({0xF7, 0x1E}); }, {}},

        // +
        {"+", {}, [] { return plain({0xAD, 0x01, 0x06}); }, {"lods eax,DWORD PTR ds:[esi]", "add DWORD PTR [esi],eax"}},
        {"+", safe, [] { return ExpectedCode().params(2).bytes({0xAD, 0x01, 0x06}); }, {}},
        {"+", trap, [] { return plain({0xAD, 0x01, 0x06, 0xCE}); }, {}},
        {"1 +", {}, [] { return plain({0xFF, 0x06}); }, {"inc DWORD PTR [esi]"}},
        {"-1 +", {}, [] { return plain({0xFF, 0x0E}); }, {"dec DWORD PTR [esi]"}},
        {"5 +", {}, [] { return plain({0x83, 0x06, 0x05}); }, {"add DWORD PTR [esi],0x5"}},
        {"-128 +", {}, [] { return plain({0x83, 0x06, 0x80}); }, {"add DWORD PTR [esi],0xffffff80"}},
        {"127 +", trap, [] { return plain({0x83, 0x06, 0x7F, 0xCE}); }, {}},
        {"128 +", {}, [] { return plain({0x81, 0x06, 0x80, 0x00, 0x00, 0x00}); }, {"add DWORD PTR [esi],0x80"}},
        {"1 +", trap, [] { return plain({0xFF, 0x06, 0xCE}); }, {}},
        {"[ 5 ] literal +", safe, [] { return ExpectedCode().params(1).bytes({0x83, 0x06, 0x05}); }, {}},
        {"2 3 +", {}, [] { return ExpectedCode().push(5); }, {}},
        {"2 3 +", safe,
         [] {
             // Neither number folds here, so the code is two checked pushes and then the general +
             // with its check for two operands. Written with literal, as in the next case, the
             // same sum becomes one checked push of 5.
             ExpectedCode c;
             safe_number(c, 2);
             return safe_number(c, 3).params(2).bytes({0xAD, 0x01, 0x06});
         },
         {}},
        {"[ 2 ] literal [ 3 ] literal +", safe, [] { return ExpectedCode().push(5).overflow(); }, {}},
        {"2 3 +", unoptimized, [] { return ExpectedCode().push(2).push(3).bytes({0xAD, 0x01, 0x06}); }, {}},
        // Folded at compile time: wraps, and no trap even while the switch is on.
        {"2147483647 1 +", trap, [] { return ExpectedCode().push(INT32_MIN); }, {}},

        // -
        {"-", {}, [] { return plain({0xAD, 0x29, 0x06}); }, {"lods eax,DWORD PTR ds:[esi]", "sub DWORD PTR [esi],eax"}},
        {"-", trap, [] { return plain({0xAD, 0x29, 0x06, 0xCE}); }, {}},
        {"-", safe, [] { return ExpectedCode().params(2).bytes({0xAD, 0x29, 0x06}); }, {}},
        {"-1 -", {}, [] { return plain({0xFF, 0x06}); }, {"inc DWORD PTR [esi]"}},
        {"1 -", {}, [] { return plain({0xFF, 0x0E}); }, {"dec DWORD PTR [esi]"}},
        {"5 -", {}, [] { return plain({0x83, 0x2E, 0x05}); }, {"sub DWORD PTR [esi],0x5"}},
        {"1000 -", trap, [] { return plain({0x81, 0x2E, 0xE8, 0x03, 0x00, 0x00, 0xCE}); }, {}},
        {"[ 5 ] literal -", safe, [] { return ExpectedCode().params(1).bytes({0x83, 0x2E, 0x05}); }, {}},
        {"2 3 -", {}, [] { return ExpectedCode().push(-1); }, {}},
        {"0x80000000 1 -", trap, [] { return ExpectedCode().push(INT32_MAX); }, {}},

        // * (its forms by the factor are the primitives test's)
        {"*", safe, [] { return ExpectedCode().params(2).bytes({0xAD, 0xF7, 0x2E, 0x89, 0x06}); }, {}},
        {"[ 3 ] literal *", safe,
         [] { return ExpectedCode().params(1).bytes({0x8B, 0x06, 0x6B, 0xC0, 0x03, 0x89, 0x06}); }, {}},

        // / never traps.
        {"/", {}, [] { return plain({0xAD, 0x87, 0x06, 0x99, 0xF7, 0x3E, 0x89, 0x06}); },
         {"lods eax,DWORD PTR ds:[esi]", "xchg DWORD PTR [esi],eax", "cdq", "idiv DWORD PTR [esi]",
          "mov DWORD PTR [esi],eax"}},
        {"/", trap, [] { return plain({0xAD, 0x87, 0x06, 0x99, 0xF7, 0x3E, 0x89, 0x06}); }, {}},
        {"/", safe, [] { return ExpectedCode().params(2).bytes({0xAD, 0x87, 0x06, 0x99, 0xF7, 0x3E, 0x89, 0x06}); }, {}},
        {"2 /", trap, [] { return plain({0x8B, 0x06, 0x99, 0xBB, 0x02, 0x00, 0x00, 0x00, 0xF7, 0xFB, 0x89, 0x06}); },
         {"mov eax,DWORD PTR [esi]", "cdq", "mov ebx,0x2", "idiv ebx", "mov DWORD PTR [esi],eax"}},
        {"[ 2 ] literal /", safe,
         [] {
             // The dividend is loaded into eax and widened by cdq, and the divisor goes through
             // ebx because idiv has no immediate form. Only the dividend comes from the stack, so
             // one operand is checked.
             return ExpectedCode().params(1).bytes({0x8B, 0x06, 0x99, 0xBB, 0x02, 0x00, 0x00, 0x00, 0xF7, 0xFB, 0x89, 0x06});
         },
         {}},
        {"-7 2 /", {}, [] { return ExpectedCode().push(-3); }, {}},
        // A zero divisor that is not folded is the run time's error.
        {"0 /", {}, [] { return plain({0x8B, 0x06, 0x99, 0xBB, 0x00, 0x00, 0x00, 0x00, 0xF7, 0xFB, 0x89, 0x06}); }, {}},

        // min max umin umax
        {"min", {}, [] { return plain({0xAD, 0x39, 0x06, 0x7C, 0x02, 0x89, 0x06}); },
         {"lods eax,DWORD PTR ds:[esi]", "cmp DWORD PTR [esi],eax", "jl 0x7", "mov DWORD PTR [esi],eax"}},
        {"min", safe, [] { return ExpectedCode().params(2).bytes({0xAD, 0x39, 0x06, 0x7C, 0x02, 0x89, 0x06}); }, {}},
        {"5 min", {}, [] { return plain({0x83, 0x3E, 0x05, 0x7C, 0x06, 0xC7, 0x06, 0x05, 0x00, 0x00, 0x00}); },
         {"cmp DWORD PTR [esi],0x5", "jl 0xb", "mov DWORD PTR [esi],0x5"}},
        {"1000 min", {},
         [] {
             // 1000 is 0x3E8 and does not fit a signed byte, so the compare carries 32 bits too.
             // The jl skips 6 bytes, the length of the store that follows: it ends at offset 8,
             // and 8 + 6 is the 0xe that objdump shows.
             return plain({0x81, 0x3E, 0xE8, 0x03, 0x00, 0x00, 0x7C, 0x06, 0xC7, 0x06, 0xE8, 0x03, 0x00, 0x00});
         },
         {"cmp DWORD PTR [esi],0x3e8", "jl 0xe", "mov DWORD PTR [esi],0x3e8"}},
        {"[ 5 ] literal min", safe,
         [] { return ExpectedCode().params(1).bytes({0x83, 0x3E, 0x05, 0x7C, 0x06, 0xC7, 0x06, 0x05, 0x00, 0x00, 0x00}); },
         {}},
        {"3 5 min", {}, [] { return ExpectedCode().push(3); }, {}},
        {"max", {}, [] { return plain({0xAD, 0x39, 0x06, 0x7F, 0x02, 0x89, 0x06}); }, {}},
        {"5 max", {}, [] { return plain({0x83, 0x3E, 0x05, 0x7F, 0x06, 0xC7, 0x06, 0x05, 0x00, 0x00, 0x00}); }, {}},
        {"3 5 max", {}, [] { return ExpectedCode().push(5); }, {}},
        {"umin", {}, [] { return plain({0xAD, 0x39, 0x06, 0x72, 0x02, 0x89, 0x06}); }, {}},
        {"-5 umin", {},
         [] { return plain({0x83, 0x3E, 0xFB, 0x72, 0x06, 0xC7, 0x06, 0xFB, 0xFF, 0xFF, 0xFF}); }, {}},
        {"-1 1 umin", {}, [] { return ExpectedCode().push(1); }, {}},
        {"umax", {}, [] { return plain({0xAD, 0x39, 0x06, 0x77, 0x02, 0x89, 0x06}); }, {}},
        {"5 umax", {}, [] { return plain({0x83, 0x3E, 0x05, 0x77, 0x06, 0xC7, 0x06, 0x05, 0x00, 0x00, 0x00}); }, {}},
        {"-1 1 umax", {}, [] { return ExpectedCode().push(-1); }, {}},

        // Chains of folds end in one push.
        {"2 3 + 4 * 1 - 7 max negate", {}, [] { return ExpectedCode().push(-19); }, {}},
    };
    return cases;
}

TEST(ArithWords, EachFormCompilesItsExactCode) {
    int n = 0;
    for (const CodeCase& c : code_cases()) {
        // A new session for each case, so that no definition, switch or recorded literal from one
        // case can affect the code of the next.
        CompilerSession s;
        apply(c.switches);
        std::string name = "c" + std::to_string(n++);
        s.line(definition(name, c.source).c_str());
        const WordRecord* w = s.word(name.c_str());
        // Stops the whole test if the definition did not compile, since w is dereferenced below.
        ASSERT_NE(w, nullptr) << c.source;
        // body leaves out the closing ret and the padding, which s.code includes, as the next test
        // shows; the table therefore lists neither.
        Bytes code = body(s, name.c_str());
        EXPECT_EQ(code, c.code().at(w->Code)) << c.source;
        if (!c.instructions.empty()) {
            EXPECT_EQ(disassemble(code), c.instructions) << c.source;
        }
    }
}

// The model example of the dual-mode design: the whole of : sq dup * ;
// with the start-up switches, then with ?safe on.
TEST(ArithWords, SquareIsInlineCodeWithAndWithoutSafe) {
    CompilerSession s;
    s.line(": sq dup * ;");
    // dup is the first three instructions: load the top into eax, make room, store the copy. * is
    // lodsd, imul by [esi] and the store of eax. With the ret that makes 13 bytes, and three nops
    // fill up to 16.
    EXPECT_EQ(s.code("sq"),
              (Bytes{0x8B, 0x06, 0x83, 0xEE, 0x04, 0x89, 0x06, 0xAD, 0xF7, 0x2E, 0x89, 0x06, 0xC3, 0x90, 0x90, 0x90}));
    // Changes only what is compiled from here on; sq keeps the code checked above. In ssq, dup
    // checks for one operand first and for room between its sub and its store, and * checks for
    // two operands.
    set_switch(var_safe, true);
    s.line(": ssq dup * ;");
    EXPECT_EQ(s.code("ssq"), ExpectedCode()
                                 .params(1)
                                 .bytes({0x8B, 0x06, 0x83, 0xEE, 0x04})
                                 .overflow()
                                 .bytes({0x89, 0x06})
                                 .params(2)
                                 .bytes({0xAD, 0xF7, 0x2E, 0x89, 0x06, 0xC3})
                                 .at(s.word("ssq")->Code));
    // Runs the checked code as well: -9 is duplicated and multiplied to 81, which shows that the
    // checks let a valid stack through.
    EXPECT_EQ(s.run_word("ssq", {-9}), (Stack{81}));
}

// A word with a model of its result computed in 64 bits, where no sum, difference or product of
// two 32-bit operands can overflow. The test can therefore tell whether the true result fits
// before it runs the word.
struct Operation {
    const char* word;
    std::function<int64_t(int64_t, int64_t)> exact;  // the mathematical result
    bool traps;                                      // error 6 beyond 32 bits in execute state
};

// C++ division drops the fraction towards zero, as idiv does: -7 / 2 is -3, not -4.
int64_t truncated_quotient(int64_t a, int64_t b) { return a / b; }
// Reads the low 32 bits as an unsigned number, so -1 becomes 4294967295. It serves only for the
// comparison in umin and umax; they return the operand itself, so -1 1 umax is expected as -1.
int64_t as_unsigned(int64_t v) { return int64_t(uint32_t(int32_t(v))); }

const Operation operations[] = {
    {"+", [](int64_t a, int64_t b) { return a + b; }, true},
    {"-", [](int64_t a, int64_t b) { return a - b; }, true},
    {"*", [](int64_t a, int64_t b) { return a * b; }, true},
    {"/", truncated_quotient, false},
    {"min", [](int64_t a, int64_t b) { return a < b ? a : b; }, false},
    {"max", [](int64_t a, int64_t b) { return a > b ? a : b; }, false},
    {"umin", [](int64_t a, int64_t b) { return as_unsigned(a) < as_unsigned(b) ? a : b; }, false},
    {"umax", [](int64_t a, int64_t b) { return as_unsigned(a) > as_unsigned(b) ? a : b; }, false},
};

// All signs of a division with a remainder, equal and opposite operands, values on both sides of
// the byte immediate's limit (-128, 127, 128), and the ends of the 32-bit range. 46341 times 46340
// is 2147441940, just below the largest number, 2147483647.
const std::pair<int32_t, int32_t> operand_pairs[] = {
    {-7, 2}, {7, -2}, {-7, -2}, {7, 2}, {0, 5}, {-1, 1}, {1, -1}, {100000, 300}, {-128, 127},
    {5, 128}, {INT32_MAX, -1}, {INT32_MIN, 1}, {INT32_MIN, 2}, {46341, 46340}, {-3, 4}, {3, 4},
};

// True when a 64-bit result can be held in a 32-bit stack item.
bool fits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Every operation on every pair: typed at the console, then compiled in its
// general, one-literal and two-literal forms under each set of switches.
// -7 2 / is -3 in all of them.
TEST(ArithWords, EveryFormGivesTheExecuteStateResult) {
    // The last setting turns both kinds of check on and folding off, which none of the named ones
    // does.
    const Switches settings[] = {{}, safe, trap, unoptimized, {true, true, false}};
    for (const Operation& op : operations) {
        // A session per operation: the dictionary holds 2000 words.
        CompilerSession s;
        // Numbers the definitions within one session. 16 pairs, 5 settings and 3 forms make at
        // most 240 of them per operation; all eight operations together could come to 1920, close
        // to the dictionary's limit.
        int n = 0;
        for (auto [a, b] : operand_pairs) {
            // Both cases are run-time errors, tested further down. They need a test of their own
            // because / has traps false, so the range check below would not skip the quotient
            // 2147483648, and a zero divisor must not reach the C++ division in exact.
            if (std::string(op.word) == "/" && (b == 0 || (a == INT32_MIN && b == -1))) continue;
            int64_t exact = op.exact(a, b);
            // For + - and * execute state reports an overflow instead of leaving a number, so
            // there would be nothing to compare. INT32_MAX - -1, for example, is 2147483648 and is
            // skipped, while INT32_MAX + -1 is tested.
            if (op.traps && !fits(exact)) continue;
            int32_t expected = int32_t(exact);
            std::string what = forth_number(a) + " " + forth_number(b) + " " + op.word;
            // The settings loop leaves the last switches on, so they are put back before the line
            // is typed.
            apply({});
            s.set_stack({});
            s.line(what.c_str());
            EXPECT_EQ(s.stack(), (Stack{expected})) << what << " in execute state";
            for (const Switches& sw : settings) {
                // Before the three definitions, as each is compiled under the switches in force at
                // that moment.
                apply(sw);
                std::string general = "g" + std::to_string(n), one = "o" + std::to_string(n),
                            two = "w" + std::to_string(n);
                ++n;
                // The same operation three ways: both operands from the stack, b compiled in as a
                // literal, and both compiled in. The runs below therefore supply two, one and no
                // operands, and all must leave the same single number.
                s.line(definition(general, op.word).c_str());
                s.line(definition(one, forth_number(b) + " " + op.word).c_str());
                s.line(definition(two, what).c_str());
                std::string flags = std::string(sw.safe ? " safe" : "") + (sw.trap ? " trap" : "") +
                                    (sw.optimize ? "" : " unoptimized");
                EXPECT_EQ(s.run_word(general.c_str(), {a, b}), (Stack{expected})) << what << " general" << flags;
                EXPECT_EQ(s.run_word(one.c_str(), {a}), (Stack{expected})) << what << " one literal" << flags;
                EXPECT_EQ(s.run_word(two.c_str()), (Stack{expected})) << what << " two literals" << flags;
            }
        }
    }
}

// negate on its own: no trap in any form, the most negative number stays.
TEST(ArithWords, NegateInEveryForm) {
    CompilerSession s;
    int n = 0;
    // INT32_MIN has no positive counterpart in 32 bits, and 0 is its own negation.
    for (int32_t v : {5, -5, 0, INT32_MAX, INT32_MIN}) {
        s.set_stack({v});
        s.line("negate");
        // Subtracts as unsigned, because negating INT32_MIN as a signed number is undefined in
        // C++. 0 - 0x80000000 is 0x80000000 again, so the expected value is INT32_MIN itself.
        int32_t expected = int32_t(0u - uint32_t(v));
        EXPECT_EQ(s.stack(), (Stack{expected})) << v;
        std::string folded = "n" + std::to_string(n++);
        s.line(definition(folded, forth_number(v) + " negate").c_str());
        EXPECT_EQ(s.run_word(folded.c_str()), (Stack{expected})) << v;
    }
    // The general form, which takes its operand from the stack; the loop above compiled only
    // literals.
    s.line(": neg negate ;");
    EXPECT_EQ(s.run_word("neg", {7}), (Stack{-7}));
}

// Forms that do not fold: a literal before a branch target (OptBarrier) or
// before the definition's start stays in place.
TEST(ArithWords, ALiteralBeforeABranchTargetOrTheDefinitionIsNotFolded) {
    CompilerSession s;
    // The line ends inside the definition, so the barrier can be set by hand between the 2 and the
    // rest.
    s.line(": t 2");
    sys.OptBarrier = sys.CodeHere;
    s.line("3 + ;");
    // The 3 was compiled after the barrier and folds into add [esi],3; the 2 before it stays a
    // push. Folding across the barrier would have given a single push of 5.
    EXPECT_EQ(body(s, "t"), push_of(2) + Bytes({0x83, 0x06, 0x03}));
    EXPECT_EQ(s.run_word("t"), (Stack{5}));
    s.line(": u 3");
    // This time the barrier comes directly after the only literal, so min finds nothing to fold
    // and takes its general form, with the 3 coming from the stack.
    sys.OptBarrier = sys.CodeHere;
    s.line("min ;");
    EXPECT_EQ(body(s, "u"), push_of(3) + Bytes({0xAD, 0x39, 0x06, 0x7C, 0x02, 0x89, 0x06}));
    EXPECT_EQ(s.run_word("u", {9}), (Stack{3}));

    // Places a literal outside any definition, directly before the next one. The three nops bring
    // its end to a multiple of 4, which the assertion confirms, so that no padding separates it
    // from the start of v.
    for (int i = 0; i < 3; ++i) emit_byte(0x90);
    compile_literal(6);
    ASSERT_EQ(code_here_address() % 4, 0u);
    s.line(": v 1 + ;");
    // Only the 1 is folded, into inc [esi]. Had the 6 been taken in too, v would be a push of 7.
    EXPECT_EQ(body(s, "v"), (Bytes{0xFF, 0x06}));
}

// begin marks a branch target: the literal before it is not folded into the
// word after it, and a literal after it is.
TEST(ArithWords, ALiteralBeforeBeginIsNotFolded) {
    CompilerSession s;
    // Without begin there is no branch target to test, so the test is skipped, not failed.
    if (is_not_implemented(builtin_words[builtin_index("begin")])) GTEST_SKIP() << "begin is not built";
    // again jumps back for ever, so these words are compiled but never run.
    s.line(": t 2 begin 3 + again ;");
    Bytes code = body(s, "t");
    Bytes start = push_of(2) + Bytes{0x83, 0x06, 0x03};
    // Has to hold before the comparison, which would otherwise build an iterator past the end of
    // code. Only the start is compared, as what again compiles is not the subject here.
    ASSERT_GE(code.size(), start.size());
    EXPECT_EQ(Bytes(code.begin(), code.begin() + long(start.size())), start);
    s.line(": u 2 begin + again ;");
    code = body(s, "u");
    // The 2 stands before the target, so + keeps its general form: lodsd, then add to [esi].
    start = push_of(2) + Bytes{0xAD, 0x01, 0x06};
    ASSERT_GE(code.size(), start.size());
    EXPECT_EQ(Bytes(code.begin(), code.begin() + long(start.size())), start);
}

const char* const overflow_message = "Integer arithmetic overflow";
const char* const division_message = "Division by zero or quotient too large (not 32-bits)";

struct RunError {
    const char* source;  // a definition's body: compiled with the switches, then run on stack
    Switches switches;
    Stack stack;
    const char* message;
};

// Compiles each case under its switches and then runs it on its stack, expecting the run to end in
// the case's message. Exit status 41 marks a definition that failed to compile, so that a
// compile-time error is not taken for the run-time one.
void expect_run_errors(const std::vector<RunError>& cases) {
    expect_reports<RunError>(cases, [](CompilerSession& s, const RunError& c) {
        apply(c.switches);
        s.line(definition("t", c.source).c_str());
        if (!s.word("t")) _exit(41);
        s.run_word("t", c.stack);
    });
}

// Compiled arithmetic wraps unless ?iarithoverflow was on when it was
// compiled; then every form with V traps.
TEST(ArithWords, CompiledArithmeticWrapsOrTrapsAsTheSwitchSaid) {
    // No switch is set here, so the words are compiled with the session's own settings and wrap.
    // INT32_MAX + 200 goes 200 steps on; the first lands on INT32_MIN, which leaves INT32_MIN +
    // 199.
    CompilerSession s;
    s.line(": plus + ; : minus - ; : inc1 1 + ; : dec1 1 - ; : add200 200 + ;");
    EXPECT_EQ(s.run_word("plus", {INT32_MAX, 1}), (Stack{INT32_MIN}));
    EXPECT_EQ(s.run_word("minus", {INT32_MIN, 1}), (Stack{INT32_MAX}));
    EXPECT_EQ(s.run_word("inc1", {INT32_MAX}), (Stack{INT32_MIN}));
    EXPECT_EQ(s.run_word("dec1", {INT32_MIN}), (Stack{INT32_MAX}));
    EXPECT_EQ(s.run_word("add200", {INT32_MAX}), (Stack{INT32_MIN + 199}));
    // Covers each encoding that ends in the trap: the general form, inc, dec, and the byte and
    // 32-bit immediates. -1 - is compiled as inc, which sets the overflow flag like add, so
    // INT32_MAX traps there too.
    expect_run_errors({{"+", trap, {INT32_MAX, 1}, overflow_message},
                       {"-", trap, {INT32_MIN, 1}, overflow_message},
                       {"1 +", trap, {INT32_MAX}, overflow_message},
                       {"-1 -", trap, {INT32_MAX}, overflow_message},
                       {"1 -", trap, {INT32_MIN}, overflow_message},
                       {"-5 +", trap, {INT32_MIN}, overflow_message},
                       {"200 +", trap, {INT32_MAX}, overflow_message},
                       {"200 -", trap, {INT32_MIN}, overflow_message}});
}

TEST(ArithWords, DivisionErrorsComeAtRunTimeUnlessBothOperandsFold) {
    // INT32_MIN / -1 gives the same message as a zero divisor: the quotient 2147483648 does not
    // fit 32 bits, and idiv raises its one divide exception for both.
    expect_run_errors({{"/", {}, {1, 0}, division_message},
                       {"/", {}, {INT32_MIN, -1}, division_message},
                       {"0 /", {}, {1}, division_message},
                       {"-1 /", {}, {INT32_MIN}, division_message},
                       // Not folded: with ?safe on the numbers carry their
                       // checks, with ?optimize off nothing folds.
                       {"1 0 /", safe, {}, division_message},
                       {"1 0 /", unoptimized, {}, division_message}});
    // Folded: the error comes while compiling, and the definition is gone.
    for (const char* source : {": t 1 0 / ;", ": t 0x80000000 -1 / ;"}) {
        // In a child process, since the error ends the run. Status 42 is reached only if the line
        // returns, which would mean that the definition compiled.
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.line(source);
            _exit(42);
        });
        EXPECT_FALSE(r.returned()) << source;
        EXPECT_NE(r.status, 42) << source << " compiled";
        EXPECT_NE(r.output.find(division_message), std::string::npos) << source << " printed " << r.output;
    }
}

// A line typed in execute state on a given stack, and the message it must end in.
struct ConsoleError {
    Stack stack;
    const char* source;
    const char* message;
};

void expect_console_errors(const std::vector<ConsoleError>& cases) {
    expect_reports<ConsoleError>(cases, [](CompilerSession& s, const ConsoleError& c) {
        s.set_stack(c.stack);
        s.line(c.source);
    });
}

const char* const underflow = "Stack -> underflow";

TEST(ArithWords, InExecuteStateOverflowAndDivisionAlwaysReport) {
    // The two overflows are reported although no case turns ?iarithoverflow on: that switch
    // governs compiled code, not typed arithmetic. The cases with too few operands likewise need
    // no ?safe.
    expect_console_errors({
        {{}, "2147483647 1 +", overflow_message},
        {{}, "0x80000000 1 -", overflow_message},
        {{}, "1 0 /", division_message},
        {{}, "0x80000000 -1 /", division_message},
        {{1}, "+", underflow},
        {{1}, "-", underflow},
        {{1}, "/", underflow},
        {{1}, "min", underflow},
        {{1}, "umax", underflow},
        {{}, "negate", underflow},
    });
}

// The whole road through the program: the console line, the report.
TEST(ArithWords, TheConsoleReportsOverflowAndDivides) {
    // Four lines in one run, so the later ones also show that the console goes on after an error.
    ProgramRun run = run_program(KALVO_BIN, {"-m200"}, {}, "2147483647 1 +\n-7 2 / .S\n: t 1 0 / ;\nt\n");
    // The stack in the report already holds the wrapped sum, 2147483647 + 1 as -2147483648: the
    // addition has stored its result before the overflow is reported.
    EXPECT_NE(run.output.find("Stack: -2147483648 \nCalls: interpret \nInteger arithmetic overflow"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Stack: -3 \n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(division_message), std::string::npos) << run.output;
    // The definition was removed by the compile-time error.
    EXPECT_NE(run.output.find("t : Word not found and not a number"), std::string::npos) << run.output;
}

// ---- The ordinary arithmetic words -----------------------------------------

struct OrdinaryCase {
    // The last element of each stack is its top, so {-7, 2} is what typing -7 2 leaves.
    const char* source;
    Stack input;
    Stack output;
};

const OrdinaryCase ordinary_cases[] = {
    {"/mod", {-7, 2}, {-1, -3}},
    {"/mod", {7, -2}, {1, -3}},
    {"/mod", {-7, -2}, {-1, 3}},
    {"/mod", {7, 2}, {1, 3}},
    {"mod", {-7, 2}, {-1}},
    {"mod", {7, -2}, {1}},
    {"mod", {9, 3}, {0}},
    // The product needs 64 bits.
    {"*/", {1000000, 1000000, 1000}, {1000000000}},
    {"*/", {-7, 3, 2}, {-10}},
    {"*/mod", {1000000, 1000000, 3000000}, {1000000, 333333}},
    {"*/mod", {-7, 3, 2}, {-1, -10}},
    {"abs", {-5}, {5}},
    {"abs", {5}, {5}},
    {"abs", {INT32_MIN}, {INT32_MIN}},
    {"shl", {1, 4}, {16}},
    {"shl", {-1, 31}, {INT32_MIN}},
    {"shl", {-3, 2}, {-12}},
    {"shl", {5, 0}, {5}},
    {"shl", {1, 33}, {2}},  // only the low 5 bits of n count
    {"shl", {0x40000000, 32}, {0x40000000}},
    {"shr", {-1, 28}, {15}},
    {"shr", {256, 4}, {16}},
    {"shr", {1, 32}, {1}},
    {"shr", {INT32_MIN, 31}, {1}},
};

TEST(ArithWords, OrdinaryWordsGiveTheSameResultsTypedAndCalled) {
    CompilerSession s;
    int n = 0;
    for (const OrdinaryCase& c : ordinary_cases) {
        // Each case runs twice from the same input: typed first, then as the body of a compiled
        // word.
        s.set_stack(c.input);
        s.line(c.source);
        EXPECT_EQ(s.stack(), c.output) << c.source << " on " << c.input[0];
        std::string name = "a" + std::to_string(n++);
        s.line(definition(name, c.source).c_str());
        EXPECT_EQ(s.run_word(name.c_str(), c.input), c.output) << c.source << " compiled";
    }
}

TEST(ArithWords, OrdinaryWordsReportDivisionOverflowAndUnderflow) {
    // shl reports a result outside the signed range, even when the bits would fit unsigned: 1
    // shifted by 31 is 2147483648. -1 shifted by 31 is exactly INT32_MIN, and so appears among the
    // valid cases above.
    expect_console_errors({
        {{1, 0}, "/mod", division_message},
        {{INT32_MIN, -1}, "/mod", division_message},
        {{1, 0}, "mod", division_message},
        {{1, 1, 0}, "*/", division_message},
        // The quotient does not fit 32 bits.
        {{0x40000000, 8, 1}, "*/", division_message},
        {{0x40000000, 8, 1}, "*/mod", division_message},
        {{1, 31}, "shl", overflow_message},
        {{0x40000000, 1}, "shl", overflow_message},
        {{3, 30}, "shl", overflow_message},
        {{-3, 31}, "shl", overflow_message},
        {{1}, "/mod", underflow},
        {{1, 2}, "*/", underflow},
        {{1, 2}, "*/mod", underflow},
        {{}, "abs", underflow},
        {{1}, "shl", underflow},
        {{1}, "shr", underflow},
    });
}

// ---- The bit words -----------------------------------------------------------

// A few bytes inside the data area (the built-in variables' blocks), saved
// and put back around each use.
class BitString {
public:
    // Borrows the storage of an existing variable because the bit words accept only addresses in
    // the data area. address_ is set before the body runs, and bytes() depends on it.
    BitString() : address_(variable_block(var_language)) { std::memcpy(saved_, bytes(), sizeof saved_); }
    // Puts the variable's own contents back, also when a failed assertion leaves the test early.
    ~BitString() { std::memcpy(bytes(), saved_, sizeof saved_); }
    uint32_t address() const { return address_; }
    // Addresses are 32 bits wide on the Forth stack; they are widened to pointer size before the
    // cast.
    uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(uintptr_t(address_)); }

private:
    uint32_t address_;
    // Also the limit of what a test may change: only these 8 bytes are restored.
    uint8_t saved_[8];
};

TEST(ArithWords, BitWordsChangeAndReadBitsOfAString) {
    CompilerSession s;
    s.line(": set SetBit ; : reset ResetBit ; : flip ComplBit ; : get GetBit ;");
    // Declared after the session, so it is destroyed first and the bytes are restored while the
    // session still exists.
    BitString bits;
    int32_t addr = int32_t(bits.address());
    std::memset(bits.bytes(), 0, 8);
    // The bit number lies below the address. Bits count from the lowest bit of the first byte, so
    // bit n is bit n % 8 of byte n / 8.
    s.set_stack({0, addr});
    s.line("SetBit");
    s.set_stack({35, addr});  // byte 4, bit 3
    s.line("SetBit");
    s.run_word("set", {15, addr});
    // Bit 0 gives 0x01 in byte 0, bit 15 gives 0x80 in byte 1 and bit 35 gives 0x08 in byte 4. The
    // words were used both typed and compiled, and neither way disturbs its neighbours.
    EXPECT_EQ(Bytes(bits.bytes(), bits.bytes() + 8), (Bytes{0x01, 0x80, 0, 0, 0x08, 0, 0, 0}));
    // A set bit reads as -1, not 1; a clear one as 0.
    EXPECT_EQ(s.run_word("get", {35, addr}), (Stack{-1}));
    EXPECT_EQ(s.run_word("get", {34, addr}), (Stack{0}));
    s.set_stack({15, addr});
    s.line("GetBit");
    EXPECT_EQ(s.stack(), (Stack{-1}));
    s.run_word("reset", {0, addr});
    s.set_stack({35, addr});
    s.line("ResetBit");
    s.run_word("flip", {9, addr});
    s.set_stack({15, addr});
    s.line("ComplBit");
    // Bits 0 and 35 were reset. ComplBit turned bit 9 on, which is 0x02 in byte 1, and bit 15 in
    // the same byte off.
    EXPECT_EQ(Bytes(bits.bytes(), bits.bytes() + 8), (Bytes{0, 0x02, 0, 0, 0, 0, 0, 0}));
    // The changing words take both operands and leave nothing.
    EXPECT_EQ(s.stack(), (Stack{}));
}

TEST(ArithWords, BitWordsCheckTheAddressAndTheirOperands) {
    const char* memory = "Memory exception";
    for (const char* word : {"SetBit", "ResetBit", "ComplBit", "GetBit"}) {
        // 0xB8000 lies below the data area and -1 is the highest 32-bit address, so both sides are
        // tried. The single 0 leaves one operand missing, which is reported as underflow, not as a
        // memory error.
        expect_console_errors({
            {{0, 0xB8000}, word, memory},
            {{0, -1}, word, memory},
            {{0}, word, underflow},
        });
    }
    // Only the address itself is checked: the data area's top passes.
    CompilerSession s;
    // The last byte below DataHigh, with bit 0, so the byte read is the addressed one itself.
    s.set_stack({0, int32_t(sys.DataHigh) - 1});
    s.line("GetBit");
    // Only the count is checked: what that byte holds is not known here, so the flag may be 0 or
    // -1.
    EXPECT_EQ(s.stack().size(), 1u);
}

}  // namespace
