// Defining words: the code that build> and does> compile, the built-in
// defining words' records, and the construction's errors in their order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/defining_words.h"
#include "compiler/definition_state.h"
#include "dictionary/dictionary.h"
#include "tests/support/control_fixture.h"
#include "tests/support/disassembly.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

constexpr uint32_t run_time_field = 48;

// build> compiles nothing; does> compiles its call and the offset of the
// definition's own RunTime field, and the run-time part starts after it.
TEST(DefiningWords, DoesCompilesItsCallAndTheReferenceToRunTime) {
    CompilerSession s;
    uint32_t start = next_definition_start();
    s.line(": d build>");
    uint32_t word = sys.DefWord;
    definition_flags.allot_seen = 1;  // the allot of the data dictionary stands in here
    s.line("does> @ ;");
    const WordRecord* d = s.word("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Attributes & attr::defining, attr::defining);
    EXPECT_EQ(d->Code, start);
    EXPECT_EQ(d->RunTime, start + 9);
    Expected e(start);
    e.call("rt_does>").dword(word + run_time_field).bytes({0x8B, 0x06, 0x8B, 0x00, 0x89, 0x06});
    EXPECT_EQ(s.code("d"), e.end());
}

// Each built-in defining word's RunTime is its run-time part, which its
// build part names through the RunTime field after its call of rt_does>.
TEST(DefiningWords, BuiltInDefiningWordsReachTheirRunTimeThroughTheirRecord) {
    CompilerSession s;
    for (const char* name : {"variable", "integer", "int", "logical", "iint", "iinteger", "ilogical", "constant", "const"}) {
        const WordRecord* w = find_word(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->Attributes, word_class::defining_word) << name;
        EXPECT_EQ(w->Code, builtin_code(name)) << name;
        uint32_t reference = w->RunTime - 4;
        uint32_t own = *reinterpret_cast<const uint32_t*>(uintptr_t(reference));
        EXPECT_EQ(own % sizeof(WordRecord), run_time_field) << name;
        EXPECT_EQ(word_record(own - run_time_field)->RunTime, w->RunTime) << name;
        uint32_t rt_does = builtin_code("rt_does>");
        EXPECT_EQ(call_target(w, reference - 5 - w->Code), rt_does) << name;
    }
    const WordRecord* c = find_word("constant");
    const uint8_t* fetch = reinterpret_cast<const uint8_t*>(uintptr_t(c->RunTime));
    EXPECT_EQ(Bytes(fetch, fetch + 7), (Bytes{0x8B, 0x06, 0x8B, 0x00, 0x89, 0x06, 0xC3}));
}

// A child made while dynamic is pending gets the stub: the head's first two
// instructions, the call of rt_DynVarNotAll with the build part's offset,
// and the tail that jumps to the run-time part.
TEST(DefiningWords, TheDynamicStubByteForByte) {
    CompilerSession s;
    s.line(": d build>");
    definition_flags.allot_seen = 1;
    s.line("does> @ ;");
    const WordRecord* d = s.word("d");
    uint32_t child = create_header_named("kid");
    word_record(child)->Attributes |= attr::smudge;
    sys.DefWord = child;
    uint32_t start = next_definition_start();
    emit_dynamic_stub(s.word_offset("d"));
    uint32_t build_part = d->Code - sys.CodeBase;
    Expected e(start);
    e.call(start + 5).bytes({0x83, 0x04, 0x24, 0x10}).call("rt_DynVarNotAll").dword(build_part).bytes({0x90, 0x90, 0x90});
    e.call("rt_isDynVarAlAll").bytes({0xE9}).dword(d->RunTime - (start + 31)).dword(build_part);
    const WordRecord* kid = s.word("kid");
    ASSERT_NE(kid, nullptr);
    Bytes expected = e.end();
    expected.back() = 0x90;  // no return: the stub ends with its dword and a nop
    EXPECT_EQ(s.code("kid"), expected);
    EXPECT_EQ(kid->Size, 36u);
    EXPECT_EQ(kid->CodeEnd, start + 35);
    std::vector<std::string> text = disassemble(Bytes(expected.begin(), expected.begin() + 9), start);
    char call5[32];
    std::snprintf(call5, sizeof call5, "call 0x%x", start + 5);
    EXPECT_EQ(text, (std::vector<std::string>{call5, "add DWORD PTR [esp],0x10"}));

    // Through the interpreter, while dynamic is pending: the stub, no build
    // part run, nothing allotted.
    uint32_t data = sys.DataUsed;
    sys.DynamicPending = 0xFF;
    s.line("d dk");
    EXPECT_EQ(sys.DynamicPending, 0);
    EXPECT_EQ(sys.DataUsed, data);
    const WordRecord* dk = s.word("dk");
    ASSERT_NE(dk, nullptr);
    EXPECT_EQ(dk->Size, 36u);
    EXPECT_EQ(call_target(dk, 9), builtin_code("rt_DynVarNotAll"));
}

// alloc runs a dynamic variable's build part with the head redirected over
// its stub: rt_does> ends the request and returns to the build part's
// caller, the stub's tail left in place.
TEST(DefiningWords, AnAllocationEndsAtTheBuildPartsCaller) {
    CompilerSession s;
    s.line(": konst build> 1 allot ! does> @ ;");
    s.line(": c");
    compile_call(s.word("konst")->Code);
    s.line("5 ;");
    static uint8_t stub[24];
    std::memset(stub, 0x90, sizeof stub);
    sys.AllocRequest = 0xFF;
    sys.EmitRedirect = uint32_t(uintptr_t(stub));
    EXPECT_EQ(s.run_word("c", {7}), (Stack{5}));
    EXPECT_EQ(sys.AllocRequest, 0);
    EXPECT_EQ(sys.EmitRedirect, 0u);
    EXPECT_EQ(stub[0], 0xE8);
    EXPECT_EQ(stub[20], 0xC3);
    EXPECT_EQ(stub[21], 0x90);  // the tail is not written
    uint32_t record = uint32_t(stub[11] | stub[12] << 8 | stub[13] << 16 | stub[14] << 24) - 10;
    uint32_t addr = *reinterpret_cast<const uint32_t*>(uintptr_t(sys.DdirArea + record + 10));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(uintptr_t(addr)), 7);
}

}  // namespace
