// The stack words: the exact inline code of the dual-mode ones with ?safe
// off and on (decoded by objdump as a second opinion), what every stack word
// does in execute state and compiled, and their underflow and overflow
// reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/compiled_checks.h"
#include "tests/support/child_reports.h"
#include "tests/support/compiler_session.h"
#include "tests/support/disassembly.h"
#include "tests/support/inline_code.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// The safe prefix, when ?safe is on.
ExpectedCode prefix(bool safe, uint32_t cells) {
    // With ?safe off this stays empty, so the same chain of bytes() calls spells both forms of a
    // word. With it on, cells is the number of operands the word reads, not how far the stack
    // changes: over leaves one cell more than it found, but asks for 2.
    ExpectedCode c;
    if (safe) c.params(cells);
    return c;
}

// One word with both of its expected forms. The code is a function because ?safe decides whether
// the checks are part of it; the instruction list covers the unchecked form only and is compared
// only with that.
struct DualStackWord {
    const char* word;
    std::function<ExpectedCode(bool safe)> code;
    std::vector<std::string> instructions;  // the general form with ?safe off
};

// Built on the first call and then shared. Each row must give prefix() the depth of the deepest
// cell its instructions touch: [esi+0x4] is the second cell, so swap asks for 2, and [esi+0x8] the
// third, so above asks for 3.
const std::vector<DualStackWord>& dual_stack_words() {
    static const std::vector<DualStackWord> words = {
        {"drop", [](bool safe) { return prefix(safe, 1).bytes({0xAD}); }, {"lods eax,DWORD PTR ds:[esi]"}},
        {"ddrop", [](bool safe) { return prefix(safe, 2).bytes({0x83, 0xC6, 0x08}); }, {"add esi,0x8"}},
        {"dup",
         [](bool safe) {
             // The room check sits between lowering the pointer and storing through it. The value
             // is already in eax by then, so nothing has been written to the new cell when the
             // check runs. over and above keep the same order.
             ExpectedCode c = prefix(safe, 1).bytes({0x8B, 0x06, 0x83, 0xEE, 0x04});
             if (safe) c.overflow();
             return c.bytes({0x89, 0x06});
         },
         {"mov eax,DWORD PTR [esi]", "sub esi,0x4", "mov DWORD PTR [esi],eax"}},
        {"swap", [](bool safe) { return prefix(safe, 2).bytes({0x8B, 0x06, 0x87, 0x46, 0x04, 0x89, 0x06}); },
         {"mov eax,DWORD PTR [esi]", "xchg DWORD PTR [esi+0x4],eax", "mov DWORD PTR [esi],eax"}},
        {"over",
         [](bool safe) {
             // The second cell is read at offset 4 before the pointer moves; after the subtraction
             // the same cell would be at offset 8.
             ExpectedCode c = prefix(safe, 2).bytes({0x8B, 0x46, 0x04, 0x83, 0xEE, 0x04});
             if (safe) c.overflow();
             return c.bytes({0x89, 0x06});
         },
         {"mov eax,DWORD PTR [esi+0x4]", "sub esi,0x4", "mov DWORD PTR [esi],eax"}},
        {"above",
         [](bool safe) {
             // Offset 8 is the third cell, counted before the pointer is lowered.
             ExpectedCode c = prefix(safe, 3).bytes({0x8B, 0x46, 0x08, 0x83, 0xEE, 0x04});
             if (safe) c.overflow();
             return c.bytes({0x89, 0x06});
         },
         {"mov eax,DWORD PTR [esi+0x8]", "sub esi,0x4", "mov DWORD PTR [esi],eax"}},
        {"under", [](bool safe) { return prefix(safe, 2).bytes({0xAD, 0x89, 0x06}); },
         {"lods eax,DWORD PTR ds:[esi]", "mov DWORD PTR [esi],eax"}},
        {"nip", [](bool safe) { return prefix(safe, 2).bytes({0xAD, 0x89, 0x06}); },
         {"lods eax,DWORD PTR ds:[esi]", "mov DWORD PTR [esi],eax"}},
        {"below",
         [](bool safe) { return prefix(safe, 3).bytes({0x8B, 0x5E, 0x04, 0xAD, 0x89, 0x06, 0x89, 0x5E, 0x04}); },
         {"mov ebx,DWORD PTR [esi+0x4]", "lods eax,DWORD PTR ds:[esi]", "mov DWORD PTR [esi],eax",
          "mov DWORD PTR [esi+0x4],ebx"}},
    };
    return words;
}

// Each word is compiled alone in a definition of its own, t_drop for drop, so that the body holds
// nothing but the code of that word. A new session is made for each setting of ?safe, which lets
// both passes use the same names.
TEST(StackWords, DualModeWordsCompileTheirInlineCode) {
    for (bool safe : {false, true}) {
        CompilerSession s;
        set_switch(var_safe, safe);
        for (const DualStackWord& w : dual_stack_words()) {
            std::string name = std::string("t_") + w.word;
            s.line(definition(name, w.word).c_str());
            const WordRecord* r = s.word(name.c_str());
            ASSERT_NE(r, nullptr) << w.word;
            // The expected code is completed with the address where the word was really laid down,
            // because parts of it, such as call displacements, can depend on where the code lies.
            EXPECT_EQ(body(s, name.c_str()), w.code(safe).at(r->Code)) << w.word << (safe ? " safe" : "");
            if (!safe) {
                EXPECT_EQ(disassemble(body(s, name.c_str())), w.instructions) << w.word;
            }
        }
    }
}

// A literal before a stack word stays: they have no folded form.
TEST(StackWords, ALiteralBeforeAStackWordIsLeftInPlace) {
    CompilerSession s;
    // The stack grows as 5, then 5 5, then 5 5 6; swap makes it 5 6 5, and the 7 is pushed and
    // dropped again. Each literal therefore has to appear as a full push in front of the unchanged
    // code of its word.
    s.line(": t 5 dup 6 swap 7 drop ;");
    Bytes dup{0x8B, 0x06, 0x83, 0xEE, 0x04, 0x89, 0x06}, swap{0x8B, 0x06, 0x87, 0x46, 0x04, 0x89, 0x06};
    EXPECT_EQ(body(s, "t"), push_of(5) + dup + push_of(6) + swap + push_of(7) + Bytes{0xAD});
    EXPECT_EQ(s.run_word("t"), (Stack{5, 6, 5}));
}

// Both stacks are written from the bottom up, the last number being the top: drop turns {1, 2}
// into {1}.
struct StackCase {
    const char* source;
    Stack input;
    Stack output;
};

// For pick, roll and -roll the count is taken off first, and 1 means the top cell: "1 pick" copies
// the 8 of {7, 8}, while "0 pick" leaves its own 0 behind. "4 roll" lifts the fourth cell, the 2
// of {1, 2, 3, 4, 5}, to the top, and "4 -roll" sinks the 5 below three others. The rows with 14
// cells and a count fill all fifteen cells the stack can hold.
const StackCase stack_cases[] = {
    {"drop", {1, 2}, {1}},
    {"ddrop", {1, 2, 3}, {1}},
    {"dup", {1, 2}, {1, 2, 2}},
    {"swap", {1, 2, 3}, {1, 3, 2}},
    {"over", {1, 2, 3}, {1, 2, 3, 2}},
    {"above", {1, 2, 3}, {1, 2, 3, 1}},
    {"under", {1, 2, 3}, {1, 3}},
    {"nip", {1, 2, 3}, {1, 3}},
    {"below", {1, 2, 3, 4}, {1, 3, 4}},
    {"ddup", {1, 2, 3}, {1, 2, 3, 2, 3}},
    {"dswap", {9, 1, 2, 3, 4}, {9, 3, 4, 1, 2}},
    {"tuck", {9, 1, 2}, {9, 2, 1, 2}},
    {"rot", {9, 1, 2, 3}, {9, 2, 3, 1}},
    {"-rot", {9, 1, 2, 3}, {9, 3, 1, 2}},
    {"0 drops", {1, 2}, {1, 2}},
    {"2 drops", {1, 2, 3}, {1}},
    {"3 drops", {1, 2, 3}, {}},
    {"1 pick", {7, 8}, {7, 8, 8}},
    {"2 pick", {7, 8}, {7, 8, 7}},
    {"0 pick", {7, 8}, {7, 8, 0}},
    {"4 roll", {1, 2, 3, 4, 5}, {1, 3, 4, 5, 2}},
    {"3 roll", {1, 2, 3}, {2, 3, 1}},
    {"2 roll", {1, 2, 3}, {1, 3, 2}},
    {"1 roll", {1, 2, 3}, {1, 2, 3}},
    {"0 roll", {1, 2, 3}, {1, 2, 3}},
    {"4 -roll", {1, 2, 3, 4, 5}, {1, 5, 2, 3, 4}},
    {"3 -roll", {1, 2, 3}, {3, 1, 2}},
    {"2 -roll", {1, 2, 3}, {1, 3, 2}},
    {"1 -roll", {1, 2, 3}, {1, 2, 3}},
    {"0 -roll", {1, 2, 3}, {1, 2, 3}},
    {"14 roll", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1}},
    {"14 -roll", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"depth", {}, {0}},
    {"depth", {5, 5, 5}, {5, 5, 5, 3}},
};

// The same result typed at the console and compiled, with and without the
// run-time checks.
TEST(StackWords, EveryWordGivesTheSameResultInExecuteStateAndCompiled) {
    CompilerSession s;
    for (const StackCase& c : stack_cases) {
        // The input replaces whatever the previous case left, so cases cannot influence each
        // other.
        s.set_stack(c.input);
        s.line(c.source);
        EXPECT_EQ(s.stack(), c.output) << c.source << " in execute state";
    }
    for (bool safe : {false, true}) {
        set_switch(var_safe, safe);
        int n = 0;
        for (const StackCase& c : stack_cases) {
            // Sources such as "2 drops" contain a space and cannot serve as names, so the words
            // are numbered. The suffix keeps the second pass apart from the first, as in s0 and
            // s0safe, since both are defined in the same session.
            std::string name = "s" + std::to_string(n++) + (safe ? "safe" : "");
            s.line(definition(name, c.source).c_str());
            EXPECT_EQ(s.run_word(name.c_str(), c.input), c.output) << c.source << (safe ? " safe" : "");
        }
    }
}

// The ordinary words compile as calls of their routines.
TEST(StackWords, OrdinaryWordsAreCalled) {
    CompilerSession s;
    s.line(": t rot pick drop ;");
    const WordRecord* t = s.word("t");
    // rot and pick become calls, drop stays the single byte AD. A call holds the distance to its
    // routine, so the expected bytes are only known once at() is given the address of t.
    EXPECT_EQ(body(s, "t"),
              ExpectedCode().call(find_word("rot")->Code).call(find_word("pick")->Code).bytes({0xAD}).at(t->Code));
}

struct ErrorCase {
    Stack stack;
    const char* source;
    const char* message;
};

// Gives every case its session and provokes the error in one of two ways. The switch has to be set
// before the definition is compiled, because it decides which code is laid down. In execute state
// the stack is filled first and the source line then acts on it.
void expect_errors(const std::vector<ErrorCase>& cases, bool compiled, bool safe = false) {
    expect_reports<ErrorCase>(cases, [&](CompilerSession& s, const ErrorCase& c) {
        set_switch(var_safe, safe);
        if (compiled) {
            s.line(definition("t", c.source).c_str());
            s.run_word("t", c.stack);
        } else {
            s.set_stack(c.stack);
            s.line(c.source);
        }
    });
}

const char* const underflow = "Stack -> underflow";
const char* const overflow = "Stack -> overflow";

TEST(StackWords, InExecuteStateEveryWordChecksItsOperandsAndRoom) {
    // Each underflow case holds one cell less than the word needs. Stack(15, 1), in parentheses,
    // is fifteen cells of value 1 and just fits; a word that adds one more cell must be refused.
    // ?safe is off here, so these checks do not depend on it.
    expect_errors({{{}, "drop", underflow},
                   {{1}, "ddrop", underflow},
                   {{1}, "swap", underflow},
                   {{1}, "over", underflow},
                   {{1, 2}, "above", underflow},
                   {{1}, "nip", underflow},
                   {{1, 2}, "below", underflow},
                   {{1}, "ddup", underflow},
                   {{1, 2, 3}, "dswap", underflow},
                   {{1}, "tuck", underflow},
                   {{1, 2}, "rot", underflow},
                   {{1, 2}, "-rot", underflow},
                   {Stack(15, 1), "over", overflow},
                   {Stack(15, 1), "above", overflow},
                   {Stack(15, 1), "tuck", overflow},
                   {Stack(15, 1), "depth", overflow},
                   // The second of the two pushes reaches the sixteenth cell.
                   {Stack(14, 1), "ddup", overflow}},
                  false);
}

// n counts itself: the stack must hold more than n cells. A negative n is
// a huge unsigned one.
TEST(StackWords, TheIndexWordsRefuseAnIndexBeyondTheDepth) {
    // With {1, 2} on the stack, "3 pick" finds three cells including its count, which is not more
    // than 3, and is refused; "2 pick" would pass with the same three. The -1 is compared as
    // 0xFFFFFFFF, so no depth satisfies it.
    expect_errors({{{}, "pick", underflow},
                   {{1, 2}, "-1 pick", underflow},
                   {{1, 2}, "3 pick", underflow},
                   {{1, 2}, "3 roll", underflow},
                   {{1, 2}, "-1 roll", underflow},
                   {{1, 2}, "3 -roll", underflow},
                   {{1, 2}, "3 drops", underflow},
                   {{1, 2}, "-1 drops", underflow}},
                  false);
    // The same checks run when the words are called from compiled code.
    expect_errors({{{1, 2}, "-1 pick", underflow}, {{1}, "2 drops", underflow}}, true);
}

TEST(StackWords, SafeCompiledCodeChecksAndUnsafeCodeDoesNot) {
    // The words are compiled inline here, so these reports come from the checks around the
    // instructions, which the last argument switches on.
    expect_errors({{{1}, "swap", underflow},
                   {{1, 2}, "below", underflow},
                   {{}, "drop", underflow},
                   {Stack(15, 1), "over", overflow},
                   {Stack(15, 1), "above", overflow}},
                  true, true);
    // With ?safe off the code is the bare instructions: a drop on an empty
    // stack just moves the pointer.
    CompilerSession s;
    s.line(": t drop ;");
    s.set_stack({});
    run_forth(s.word("t")->Code);
    // The stack grows downwards, so an empty one has its pointer at ParamStackTop. The lods of
    // drop adds 4 to it without looking, which leaves it one cell above the top.
    EXPECT_EQ(sys.ForthParamSp, sys.ParamStackTop[0] + 4);
}

}  // namespace
