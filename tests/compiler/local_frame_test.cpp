// The local frame: 1loc ... 4loc, @k, !k and +!k byte for byte (objdump as
// the reference), the leave that every way out reaches, a frame of its own
// for each activation of a recursive word, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/buffer/code_buffer.h"
#include "tests/support/control_fixture.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

using Text = std::vector<std::string>;

struct LocalRow {
    const char* word;
    Bytes code;
    Text text;
};

const LocalRow local_rows[] = {
    {"1loc", {0xC8, 0x04, 0x00, 0x00}, {"enter 0x4,0x0"}},
    {"2loc", {0xC8, 0x08, 0x00, 0x00}, {"enter 0x8,0x0"}},
    {"3loc", {0xC8, 0x0C, 0x00, 0x00}, {"enter 0xc,0x0"}},
    {"4loc", {0xC8, 0x10, 0x00, 0x00}, {"enter 0x10,0x0"}},
    {"@0", {0x8B, 0x45, 0xFC, 0x83, 0xEE, 0x04, 0x89, 0x06}, {"mov eax,DWORD PTR [ebp-0x4]", "sub esi,0x4", "mov DWORD PTR [esi],eax"}},
    {"@1", {0x8B, 0x45, 0xF8, 0x83, 0xEE, 0x04, 0x89, 0x06}, {"mov eax,DWORD PTR [ebp-0x8]", "sub esi,0x4", "mov DWORD PTR [esi],eax"}},
    {"@2", {0x8B, 0x45, 0xF4, 0x83, 0xEE, 0x04, 0x89, 0x06}, {"mov eax,DWORD PTR [ebp-0xc]", "sub esi,0x4", "mov DWORD PTR [esi],eax"}},
    {"@3", {0x8B, 0x45, 0xF0, 0x83, 0xEE, 0x04, 0x89, 0x06}, {"mov eax,DWORD PTR [ebp-0x10]", "sub esi,0x4", "mov DWORD PTR [esi],eax"}},
    {"!0", {0xAD, 0x89, 0x45, 0xFC}, {"lods eax,DWORD PTR ds:[esi]", "mov DWORD PTR [ebp-0x4],eax"}},
    {"!1", {0xAD, 0x89, 0x45, 0xF8}, {"lods eax,DWORD PTR ds:[esi]", "mov DWORD PTR [ebp-0x8],eax"}},
    {"!2", {0xAD, 0x89, 0x45, 0xF4}, {"lods eax,DWORD PTR ds:[esi]", "mov DWORD PTR [ebp-0xc],eax"}},
    {"!3", {0xAD, 0x89, 0x45, 0xF0}, {"lods eax,DWORD PTR ds:[esi]", "mov DWORD PTR [ebp-0x10],eax"}},
    {"+!0", {0xAD, 0x01, 0x45, 0xFC}, {"lods eax,DWORD PTR ds:[esi]", "add DWORD PTR [ebp-0x4],eax"}},
    {"+!1", {0xAD, 0x01, 0x45, 0xF8}, {"lods eax,DWORD PTR ds:[esi]", "add DWORD PTR [ebp-0x8],eax"}},
    {"+!2", {0xAD, 0x01, 0x45, 0xF4}, {"lods eax,DWORD PTR ds:[esi]", "add DWORD PTR [ebp-0xc],eax"}},
    {"+!3", {0xAD, 0x01, 0x45, 0xF0}, {"lods eax,DWORD PTR ds:[esi]", "add DWORD PTR [ebp-0x10],eax"}},
};

const Bytes frame_of_four = {0xC8, 0x10, 0x00, 0x00};

// The code of one word, compiled after the frame its cells need (a 4loc
// for the cell words); the same whatever ?safe and ?iarithoverflow say.
TEST(LocalFrame, EachWordCompilesItsInstructions) {
    for (bool checks : {false, true}) {
        CompilerSession s;
        set_switch(var_safe, checks);
        set_switch(var_iarithoverflow, checks);
        for (const LocalRow& row : local_rows) {
            bool opens = std::string(row.word).find("loc") != std::string::npos;
            uint32_t start = next_definition_start();
            s.line((std::string(": t ") + (opens ? "" : "4loc ") + row.word + " ;").c_str());
            Bytes code = s.code("t");
            Bytes head = opens ? Bytes{} : frame_of_four;
            Bytes expected = Expected(start).bytes(head).bytes(row.code).bytes({0xC9}).end();
            EXPECT_EQ(code, expected) << row.word << " checks " << checks;
            Bytes own(code.begin() + long(head.size()), code.begin() + long(head.size() + row.code.size()));
            EXPECT_EQ(disassemble(own), row.text) << row.word;
        }
    }
}

TEST(LocalFrame, CellsHoldTheirValuesAndTheFrameGoesAtTheEnd) {
    CompilerSession s;
    s.line(": t 2loc 5 !0 7 !1 @0 @1 + ;");
    EXPECT_EQ(s.run_word("t"), (Stack{12}));
    s.line(": u 4loc !3 !2 !1 !0 10 +!0 20 +!3 @3 @2 @1 @0 ;");
    EXPECT_EQ(s.run_word("u", {1, 2, 3, 4}), (Stack{24, 3, 2, 11}));
    // Called from compiled code, the frame comes back: the caller's own
    // frame and return are intact.
    s.line(": v 1loc !0 t drop u @0 ;");
    EXPECT_EQ(s.run_word("v", {1, 2, 3, 4, 9}), (Stack{24, 3, 2, 11, 9}));
}

// An exit jumps to the epilogue, whose leave gives the frame back before
// the return.
TEST(LocalFrame, EveryExitLeavesTheFrame) {
    CompilerSession s;
    s.line(": t 1loc !0 @0 if 1 exit then 2 ;");
    Bytes code = s.code("t");
    ASSERT_GE(code.size(), 2u);
    uint32_t end = uint32_t(code.size());
    while (code[end - 1] == 0x90) --end;
    EXPECT_EQ(Bytes(code.begin() + end - 2, code.begin() + end), (Bytes{0xC9, 0xC3}));
    EXPECT_EQ(Bytes(code.begin(), code.begin() + 4), (Bytes{0xC8, 0x04, 0x00, 0x00}));
    s.line(": u 1loc 100 !0 t @0 ;");
    EXPECT_EQ(s.run_word("u", {1}), (Stack{1, 100}));
    EXPECT_EQ(s.run_word("u", {0}), (Stack{2, 100}));
}

// fact ( n -- n! ) keeps n in its cell across the call of itself: every
// activation has a frame of its own. The call is written as the compiler
// writes one, to the word's own start.
TEST(LocalFrame, ARecursiveWordHasAFramePerActivation) {
    CompilerSession s;
    s.line(": fact 1loc !0 @0 1 > if @0 1 -");
    compile_call(word_record(sys.DefWord)->Code);
    s.line("@0 * else 1 then ;");
    EXPECT_EQ(s.run_word("fact", {1}), (Stack{1}));
    EXPECT_EQ(s.run_word("fact", {5}), (Stack{120}));
    EXPECT_EQ(s.run_word("fact", {10}), (Stack{3628800}));
}

TEST(LocalFrame, EveryWordNeedsCompileState) {
    std::vector<std::string> words;
    for (const LocalRow& row : local_rows) words.push_back(row.word);
    expect_each_reports(words, "System must be in compile state, not execute state");
}

TEST(LocalFrame, OneFramePerDefinitionAndCellsOnlyInsideIt) {
    const char* twice = "nLOC (0LOC, 1LOC, 2LOC or 3LOC) already called";
    const char* missing = "nLOC (0LOC, 1LOC, 2LOC or 3LOC) not called beforehand";
    expect_each_reports({": t 1loc 1loc", ": t 2loc 4loc", ": t 4loc @0 3loc"}, twice);
    // A cell beyond the frame would lie below the machine stack's top.
    expect_each_reports({": t @0", ": t !3", ": t +!1", ": t 1loc @1", ": t 3loc !3", ": t 2loc +!2"}, missing);
    // The frame belongs to the definition that made it.
    expect_each_reports({": t 4loc ; : u @0"}, missing);
}

}  // namespace
