// The allot words: what allot, wallot and ballot check and compile, and
// what their run-time routines do when a build part runs them, called by
// the interpreter (a child's block and head) or from compiled code (an
// automatic block cached after the call); the grow words, at the bottom of
// the area and above other blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/defining_words.h"
#include "compiler/definition_state.h"
#include "data/allot_words.h"
#include "data/data_dictionary.h"
#include "dictionary/dictionary.h"
#include "kernel/data_records.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "tests/support/compiler_session.h"
#include "tests/support/data_code.h"
#include "tests/support/error_child.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

DataRecord& rec(uint32_t offset) { return data_record(offset); }
uint32_t code_of(const char* word) { return find_word(word)->Code; }

// Machine code placed at HERE: calls of the words named, in order, with
// drops (a null name) between them, then a return; `skip` makes the code
// return 4 bytes further, past a cache, as rt_does> makes a build part.
uint32_t build_part(std::vector<const char*> calls, bool skip = false) {
    std::vector<uint8_t> code;
    uint32_t at = next_code_address();
    for (const char* w : calls) {
        if (w) append_call(code, at, code_of(w));
        else code.insert(code.end(), {0x83, 0xC6, 0x04});  // add esi,4
    }
    if (skip) code.insert(code.end(), {0x83, 0x04, 0x24, 0x04});  // add dword ptr [esp],4
    code.push_back(0xC3);
    uint32_t placed = place_code(code);
    // The build part is a defining word's: rt_allot takes compiled code as
    // an automatic site only after a call of one.
    static int count = 0;
    std::string name = "build" + std::to_string(count++);
    WordRecord& w = *word_record(create_header_named(name.c_str()));
    w.Code = placed;
    w.CodeEnd = placed + uint32_t(code.size()) - 1;
    w.Size = uint16_t(code.size());
    w.Attributes = uint8_t(attr::colon | attr::defining);
    return placed;
}

// Compiled code that calls a build part, followed by its cache.
uint32_t automatic_caller(uint32_t build) {
    std::vector<uint8_t> code;
    uint32_t at = next_code_address();
    append_call(code, at, build);
    append_dword(code, 0xFFFFFFFF);
    code.push_back(0xC3);
    return place_code(code);
}

class AllotWords : public ::testing::Test {
protected:
    void SetUp() override { boot({"-m2000"}); }
};

TEST_F(AllotWords, TheInterpreterRunningABuildPartMakesAChildsBlockAndHead) {
    struct Case {
        const char* word;
        int32_t n;
        uint32_t size;
    };
    for (const Case& c : {Case{"rt_allot", 3, 12}, Case{"rt_wallot", 3, 6}, Case{"rt_ballot", 3, 3}, Case{"rt_allot", 0, 0}}) {
        uint32_t build = build_part({c.word});
        uint32_t head = next_code_address(), record = sys.DdirUsed, low = sys.DataLow;
        std::vector<int32_t> out = run_code(build, {77, c.n});
        ASSERT_EQ(out, (std::vector<int32_t>{77, int32_t(low - c.size)})) << c.word;
        EXPECT_EQ(rec(record).Size, c.size);
        EXPECT_EQ(rec(record).Flags, 0);
        EXPECT_EQ(sys.LastAllotRecord, record + 10);
        EXPECT_EQ(next_code_address(), head + child_head_size);
        std::vector<uint8_t> expected{0xE8, 0, 0, 0, 0, 0x83, 0x04, 0x24, 0x10, 0x8B, 0x87};
        append_dword(expected, record + 10);
        expected.insert(expected.end(), {0x83, 0xEE, 0x04, 0x89, 0x06, 0xC3});
        EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(uintptr_t(head)),
                                       reinterpret_cast<uint8_t*>(uintptr_t(head + child_head_size))),
                  expected);
    }
}

// The head is real code: followed by a return it pushes the block's
// current address, also after dust has moved the block.
TEST_F(AllotWords, AChildsHeadPushesTheCurrentAddress) {
    Allotted older = allot_record(16, BlockKind::plain);
    uint32_t build = build_part({"rt_allot"});
    uint32_t head = next_code_address(), record = sys.DdirUsed;
    run_code(build, {1});
    place_code({0xC3, 0x90, 0x90, 0x90});
    // The head's call to offset 5 leaves the return to offset 21 on the
    // stack; here offset 21 is the ret just placed.
    std::vector<int32_t> first = run_code(head, {});
    ASSERT_EQ(first, (std::vector<int32_t>{int32_t(rec(record).Addr)}));
    unallot(older.record);
    dust();
    EXPECT_EQ(run_code(head, {}), (std::vector<int32_t>{int32_t(rec(record).Addr)}));
    EXPECT_EQ(uint32_t(first[0]) + 16, rec(record).Addr);
}

TEST_F(AllotWords, CompiledCodeRunningABuildPartMakesAnAutomaticBlockAndCachesIt) {
    uint32_t build = build_part({"rt_allot"}, true);
    uint32_t caller = automatic_caller(build);
    uint32_t& cache = *reinterpret_cast<uint32_t*>(uintptr_t(caller + 5));
    uint32_t here = next_code_address();
    std::vector<int32_t> out = run_code(caller, {2});
    uint32_t first = cache;
    ASSERT_NE(first, uint32_t(-1));
    EXPECT_EQ(out, (std::vector<int32_t>{int32_t(rec(first).Addr)}));
    EXPECT_EQ(rec(first).Flags, data_flag::automatic);
    EXPECT_EQ(rec(first).Size, 8u);
    EXPECT_EQ(next_code_address(), here) << "no code is emitted for an automatic word";
    // The second run replaces the block: the newest, so given back at once.
    out = run_code(caller, {5});
    EXPECT_EQ(cache, first);
    EXPECT_EQ(rec(first).Size, 20u);
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed + 20);
}

// After an error every automatic block goes back, but the caches in
// compiled code keep their records: a record that another automatic word
// has taken since is not this cache's any more.
TEST_F(AllotWords, ACacheLeftBehindNeverTakesAnotherWordsBlock) {
    uint32_t build = build_part({"rt_allot"}, true);
    uint32_t first = automatic_caller(build), second = automatic_caller(build);
    auto cache = [](uint32_t caller) { return *reinterpret_cast<uint32_t*>(uintptr_t(caller + 5)); };
    run_code(first, {1});
    release_data_no_longer_needed();
    run_code(second, {1});
    ASSERT_EQ(cache(second), cache(first)) << "the record came back and was taken again";
    run_code(first, {2});
    EXPECT_NE(cache(first), cache(second));
    EXPECT_EQ(rec(cache(second)).Flags, data_flag::automatic) << "the second word's block stays";
    EXPECT_EQ(rec(cache(second)).Size, 4u);
    EXPECT_EQ(rec(cache(first)).Size, 8u);
    EXPECT_EQ(salvage_count(), 0u);
}

TEST_F(AllotWords, GrowingTheLowestBlockMovesItsBytesDown) {
    uint32_t build = build_part({"rt_allot", nullptr, "rt_BAllotMore"});
    uint32_t record = sys.DdirUsed;
    std::vector<int32_t> out = run_code(build, {6, 2});
    const DataRecord& r = rec(record);
    EXPECT_EQ(r.Size, 14u);
    EXPECT_EQ(r.Addr, sys.DataLow);
    EXPECT_EQ(out, (std::vector<int32_t>{int32_t(r.Addr + 8)}));
    EXPECT_EQ(salvage_count(), 0u);
}

TEST_F(AllotWords, GrowingMovesTheBytesAndABlockWithOthersBelowMovesToTheBottom) {
    Allotted a = allot_record(8, BlockKind::plain);
    std::memcpy(reinterpret_cast<void*>(uintptr_t(a.address)), "ABCDEFGH", 8);
    sys.LastAllotRecord = a.record + 10;
    EXPECT_EQ(run_code(code_of("rt_WAllotMore"), {2}), (std::vector<int32_t>{int32_t(a.address - 4 + 8)}));
    EXPECT_EQ(rec(a.record).Addr, a.address - 4);
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(uintptr_t(a.address - 4)), "ABCDEFGH", 8), 0);

    Allotted below = allot_record(4, BlockKind::plain);
    std::memcpy(reinterpret_cast<void*>(uintptr_t(below.address)), "wxyz", 4);
    uint32_t old_place = rec(a.record).Addr;
    std::vector<int32_t> out = run_code(code_of("rt_AllotMore"), {1});
    const DataRecord& r = rec(a.record);
    EXPECT_EQ(r.Size, 16u);
    EXPECT_EQ(r.Addr, sys.DataLow);
    EXPECT_EQ(out, (std::vector<int32_t>{int32_t(r.Addr + 12)}));
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(uintptr_t(r.Addr)), "ABCDEFGH", 8), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(uintptr_t(below.address)), "wxyz", 4), 0);
    EXPECT_EQ(salvage_count(), 12u) << "the old place waits for dust";
    dust();
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed + 16 + 4);
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(uintptr_t(rec(a.record).Addr)), "ABCDEFGH", 8), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(uintptr_t(rec(below.record).Addr)), "wxyz", 4), 0);
    EXPECT_NE(rec(a.record).Addr, old_place);
}

TEST(AllotWordsErrors, RunTimeErrors) {
    struct Case {
        const char* what;
        void (*body)();
        const char* message;
    };
    const Case cases[] = {
        {"grow before any allot", [] { run_code(code_of("rt_AllotMore"), {1}); },
         "'ALLOTMORE' can be used only after ALLOT (non dynamic)"},
        {"grow a released block",
         [] {
             Allotted a = allot_record(4, BlockKind::plain);
             sys.LastAllotRecord = a.record + 10;
             unallot(a.record);
             run_code(code_of("rt_BAllotMore"), {1});
         },
         "'ALLOTMORE' can be used only after ALLOT (non dynamic)"},
        {"grow while a dynamic variable allocates",
         [] {
             sys.LastAllotRecord = allot_record(4, BlockKind::plain).record + 10;
             sys.AllocRequest = 0xFF;
             run_code(code_of("rt_AllotMore"), {1});
         },
         "'ALLOTMORE' can be used only after ALLOT (non dynamic)"},
        {"a negative count", [] { run_code(build_part({"rt_allot"}), {-1}); }, "Allot failed: out of memory"},
        {"more cells than memory", [] { run_code(build_part({"rt_allot"}), {0x10000000}); }, "Allot failed: out of memory"},
        {"a grow beyond memory",
         [] {
             sys.LastAllotRecord = allot_record(4, BlockKind::plain).record + 10;
             run_code(code_of("rt_BAllotMore"), {int32_t(sys.DataLow - sys.CodeBase - sys.CodeHere + 1)});
         },
         "Allot failed: out of memory"},
        {"the count missing", [] { run_code(build_part({"rt_ballot"}), {}); }, "Stack -> underflow"},
    };
    for (const Case& c : cases) {
        ChildRun r = run_error_child(c.body);
        EXPECT_NE(report_of(r).find(c.message), std::string::npos) << c.what << ": " << r.output;
    }
}

// The compile-time words: inside build> ... does>, once, compiling the call.
TEST(AllotWordsCompiling, AllotCompilesTheCallOfItsRunTimeRoutine) {
    struct Case {
        const char* word;
        const char* run_time;
        uint8_t sets_allot_flag;
    };
    for (const Case& c : {Case{"allot", "rt_allot", 1}, Case{"wallot", "rt_wallot", 1}, Case{"ballot", "rt_ballot", 1},
                          Case{"AllotMore", "rt_AllotMore", 0}, Case{"WAllotMore", "rt_WAllotMore", 0},
                          Case{"BAllotMore", "rt_BAllotMore", 0}}) {
        CompilerSession s;
        s.line(": d");
        definition_flags.build_seen = 1;
        uint32_t at = next_code_address();
        s.line(c.word);
        uint32_t rel;
        std::memcpy(&rel, reinterpret_cast<void*>(uintptr_t(at + 1)), 4);
        EXPECT_EQ(*reinterpret_cast<uint8_t*>(uintptr_t(at)), 0xE8) << c.word;
        EXPECT_EQ(at + 5 + rel, code_of(c.run_time)) << c.word;
        EXPECT_EQ(definition_flags.allot_seen, c.sets_allot_flag) << c.word;
    }
}

TEST(AllotWordsCompiling, AllotOutsideItsPlace) {
    struct Case {
        const char* what;
        DefinitionFlags flags;
        const char* source;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no build>", {0, 0, 0, 0}, "allot", "'BUILD>' not called beforehand"},
        {"after does>", {1, 0, 1, 0}, "wallot", "'DOES>' has been already called"},
        {"twice", {1, 1, 0, 0}, "ballot", "'ALLOT' has been already called"},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            s.line(": d");
            definition_flags = c.flags;
            s.line(c.source);
        });
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    }
    ChildRun r = run_in_child([] {
        CompilerSession s;
        s.line("AllotMore");
    });
    EXPECT_NE(r.output.find("System must be in compile state"), std::string::npos) << r.output;
}

TEST(AllotWordsCompiling, ColonForgetsTheLastAllot) {
    CompilerSession s;
    sys.LastAllotRecord = 1234;
    s.line(": d ;");
    EXPECT_EQ(sys.LastAllotRecord, uint32_t(-1));
}

}  // namespace
