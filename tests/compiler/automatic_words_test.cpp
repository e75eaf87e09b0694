// Automatic words at compile time: the site, the reference and the
// epilogue's release byte for byte, the table's names and limit, and the
// table emptied with the definition.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "compiler/automatic_words.h"
#include "tests/support/control_fixture.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// : t variable v v @ ; by offset: the site (call, cache), the reference
// (call of rt_AutoVar, the offset back to the cache, call of the run-time
// part), @, the release (call, count, offset back to the cache), ret.
TEST(AutomaticWords, ASiteAReferenceAndTheReleaseByteForByte) {
    CompilerSession s;
    uint32_t start = next_definition_start();
    s.line(": t variable v v @ ;");
    const WordRecord* variable = find_word("variable");
    Expected e(start);
    e.call(variable->Code).dword(no_block);
    e.call("rt_AutoVar").bytes({0xF7, 0xFF, 0xFF, 0xFF}).call(variable->RunTime);
    e.bytes({0x8B, 0x06, 0x8B, 0x00, 0x89, 0x06});
    e.call("rt_FreeAutolVar").dword(1).bytes({0xDF, 0xFF, 0xFF, 0xFF});
    Bytes code = s.code("t");
    EXPECT_EQ(code, e.end());
    EXPECT_EQ(code.size(), 44u);
    EXPECT_EQ(automatic_word_count(), 0u);
}

TEST(AutomaticWords, RtAutoVarPushesTheBlockOfTheCachedRecordAndSkipsItsDword) {
    CompilerSession s;
    const WordRecord* r = find_word("rt_AutoVar");
    Bytes code(reinterpret_cast<const uint8_t*>(uintptr_t(r->Code)), reinterpret_cast<const uint8_t*>(uintptr_t(r->Code)) + 48);
    std::vector<std::string> text = disassemble(code);
    text.resize(13);
    EXPECT_EQ(text, (std::vector<std::string>{"mov ebx,DWORD PTR [esp]", "mov eax,DWORD PTR [ebx]", "mov eax,DWORD PTR [ebx+eax*1]",
                                              "cmp eax,0xffffffff", text[4], "movzx ecx,BYTE PTR [edi+eax*1+0xe]",
                                              text[6], text[7], "mov eax,DWORD PTR [edi+eax*1+0xa]",
                                              "sub esi,0x4", "mov DWORD PTR [esi],eax", "add DWORD PTR [esp],0x4", "ret"}));
    EXPECT_EQ(text[4].substr(0, 3), "je ");
    // The record's thread against the running thread (ActiveThreadNo).
    char active[40];
    std::snprintf(active, sizeof active, "cmp ecx,DWORD PTR ds:0x%x", unsigned(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    EXPECT_EQ(text[6], active);
    EXPECT_EQ(text[7].substr(0, 4), "jne ");
    EXPECT_EQ(text[7].substr(4), text[4].substr(3));
    // Through a cache that names the record of the built-in variable base.
    static uint32_t cache = 16 * uint32_t(var_base);
    s.line(": t");
    compile_call(r->Code);
    emit_dword(uint32_t(uintptr_t(&cache)) - code_here_address());
    s.line(";");
    EXPECT_EQ(s.run_word("t", {7}), (Stack{7, int32_t(variable_block(var_base))}));
}

// A site that has not run holds no block: the reference is refused.
TEST(AutomaticWords, AReferenceWithoutABlockIsAMemoryException) {
    ChildRun r = run_lines_in_child({": t 0 if variable v then v ; t"});
    EXPECT_TRUE(reported(r, "Memory exception")) << r.output;
}

// A second site of one name replaces the first for later references; a
// name is compared without regard to case.
TEST(AutomaticWords, ASecondSiteOfANameServesTheLaterReferences) {
    CompilerSession s;
    uint32_t start = next_definition_start();
    s.line(": t variable v V variable v v ;");
    Bytes code = s.code("t");
    auto dword_at = [&](uint32_t at) { return uint32_t(code[at] | code[at + 1] << 8 | code[at + 2] << 16 | code[at + 3] << 24); };
    // Sites at 0 and 23 (caches at 5 and 28); references at 9 and 32.
    EXPECT_EQ(start + 14 + dword_at(14), start + 5);
    EXPECT_EQ(start + 37 + dword_at(37), start + 28);
    // One entry: the release names the second cache.
    EXPECT_EQ(dword_at(51), 1u);
    EXPECT_EQ(start + 55 + dword_at(55), start + 28);
}

// The report names the token before the message.
void expect_report(const std::vector<std::string>& lines, const std::string& text) {
    ChildRun r = run_lines_in_child(lines);
    EXPECT_TRUE(!r.returned() && r.output.find("\n" + text) != std::string::npos) << lines.back() << " printed " << r.output;
}

TEST(AutomaticWords, TheNamesOfAutomaticWords) {
    std::string many = ": t";
    for (int n = 0; n < 25; ++n) many += " int a" + std::to_string(n);
    expect_report({many}, "Too many automatic words defined");
    expect_report({": t variable"}, "No word name was specified");
    expect_report({": t variable abcdefghijabcdefghijabcdefghijabc"},
                  "abcdefghijabcdefghijabcdefghijabc : Invalid word name");
    expect_report({"0 ?redefinitions !", ": t variable dup"}, "dup : Cannot redefine a word");
    expect_report({": t variable kalvo"}, "kalvo : Already defined as vocabulary");
}

TEST(AutomaticWords, TwentyFourSitesAndADictionaryNameWithRedefinitions) {
    CompilerSession s;
    std::string many = ": t";
    for (int n = 0; n < 24; ++n) many += " int a" + std::to_string(n);
    s.line((many + " ;").c_str());
    Bytes code = s.code("t");
    ASSERT_GE(code.size(), 24u * 9 + 9);
    EXPECT_EQ(code[24 * 9 + 5], 24u);  // the count after the call of rt_FreeAutolVar
    // The dictionary word is found first: the reference is dup's own code.
    set_switch(var_redefinitions, true);
    s.line(": w dup ;");
    Bytes dup = s.code("w");
    while (dup.back() == 0x90) dup.pop_back();
    dup.pop_back();
    s.line(": u variable dup dup ;");
    Bytes u = s.code("u");
    ASSERT_GE(u.size(), 9 + dup.size());
    EXPECT_EQ(Bytes(u.begin() + 9, u.begin() + 9 + long(dup.size())), dup);
}

// quit empties the table with the rest of the compiler's state.
TEST(AutomaticWords, AnAbandonedDefinitionTakesItsNamesAlong) {
    CompilerSession s;
    s.line(": t variable v");
    EXPECT_EQ(automatic_word_count(), 1u);
    reset_compiler_state();
    EXPECT_EQ(automatic_word_count(), 0u);
}

}  // namespace
