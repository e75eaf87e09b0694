// Defining words: the code that build> and does> compile, the built-in
// defining words' records, and the construction's errors in their order.
#include <gtest/gtest.h>

#include <string>

#include "compiler/definition_state.h"
#include "tests/support/control_fixture.h"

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

}  // namespace
