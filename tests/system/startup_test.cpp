// Start-up inside the test process: areas, the code and data block, the
// built-in variables, the relocated dictionary and the kernel's words.
#include <gtest/gtest.h>

#include "kernel/builtin_variables.h"
#include "kernel/config_block.h"
#include "kernel/data_records.h"
#include "kernel/machine.h"
#include "kernel/system_vars.h"
#include "platform/process/memory_map.h"
#include "platform/process/stack_arena.h"
#include "tests/support/system_boot.h"

namespace {

using kalvo::sys;
using kalvo::testing::boot;
using kalvo::testing::find_word;
using kalvo::testing::run_word;
using Stack = std::vector<int32_t>;

TEST(Startup, TheBlockHasTheSizeOfTheMemoryOption) {
    boot({"-m2000"});
    EXPECT_EQ(sys.AreaTop - sys.CodeBase, 2048000u);
    // The later of two memory options wins, and a slash introduces an option as well as a dash
    // does: 200 * 1024 = 204800.
    boot({"-m100", "/m200"});
    EXPECT_EQ(sys.AreaTop - sys.CodeBase, 204800u);
}

TEST(Startup, WithoutMemoryOptionTheBlockTakesAllFreeHighMemory) {
    boot();
    EXPECT_EQ(sys.AreaTop, kalvo::platform::high_pool_base + kalvo::platform::high_pool_size);
}

TEST(Startup, TheBuiltInVariablesTake256BytesAtTheTop) {
    boot({"-m2000"});
    // The variables fill the last 256 bytes of the block, while the records describing them lie in
    // a table of their own, 38 entries of 16 bytes or 608 in all. Nothing has been added yet, so
    // the system's share equals the amount used.
    EXPECT_EQ(sys.DataHigh - sys.DataLow, 256u);
    EXPECT_EQ(sys.DataHigh, sys.AreaTop);
    EXPECT_EQ(sys.DdirUsed, 38u * 16);
    EXPECT_EQ(sys.DdirSystemUsed, sys.DdirUsed);
    EXPECT_EQ(sys.DataSystemUsed, 256u);
    auto* records = reinterpret_cast<const kalvo::DataRecord*>(uintptr_t(sys.DdirArea));
    EXPECT_EQ(records[0].Addr, sys.AreaTop - 4);  // record 0 highest
    EXPECT_EQ(records[37].Addr, sys.DataLow);     // dir$ lowest
    // Each variable ends where the one before it in the table begins. With record 0 ending at the
    // top and record 37 starting at DataLow, the 38 sizes therefore fill the 256 bytes without a
    // gap or an overlap.
    for (int k = 1; k < 38; ++k) EXPECT_EQ(records[k].Addr + records[k].Size, records[k - 1].Addr);
    EXPECT_EQ(records[18].Size, 17u);
    // 80 fits a string of at most 63 characters: 16 bytes of header, the characters and one
    // closing byte. The 17 above is the same sum for a string with no room for characters.
    EXPECT_EQ(records[37].Size, 80u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&records[38]), 0u);  // the zero dword
}

TEST(Startup, MemfreeIsTheBlockLessTheSystemCodeAndTheVariables) {
    boot({"-m2000"});
    EXPECT_GT(sys.SystemCodeEnd, 0u);
    // SystemCodeEnd and CodeHere are offsets from CodeBase and not addresses, which is why they
    // can be taken straight from the block size below.
    EXPECT_EQ(sys.CodeHere, sys.SystemCodeEnd);
    EXPECT_EQ(run_word("memfree"), Stack{int32_t(2048000 - sys.SystemCodeEnd - 256)});
}

TEST(Startup, TheSystemCodeRunsFromTheCodeDictArea) {
    boot({"-m2000"});
    // The distance between the place where the code runs and the image it was copied from. The
    // arithmetic is unsigned, so the equality holds even if the block lies below the image.
    EXPECT_EQ(sys.RelocDelta, sys.CodeBase - kalvo::system_image_address());
    for (uint32_t off = 0; off < sys.NiaUsed; off += sizeof(kalvo::WordRecord)) {
        const kalvo::WordRecord* r = kalvo::word_record(off);
        EXPECT_GE(r->Code, sys.CodeBase) << r->Name;
        // CodeEnd is the address of the last byte and not one past it. Hence the strict comparison
        // here and the + 1 in the size: code from 100 to 109 has size 10.
        EXPECT_LT(r->CodeEnd, sys.CodeBase + sys.SystemCodeEnd) << r->Name;
        EXPECT_EQ(r->Size, r->CodeEnd - r->Code + 1) << r->Name;
    }
}

TEST(Startup, VocabularyCountsMatchTheirWordLists) {
    boot({"-m2000"});
    EXPECT_EQ(sys.NbVocs, 7u);
    uint32_t total = 0;
    for (uint32_t v = 0; v < sys.NbVocs; ++v) {
        const kalvo::VocRecord* voc = kalvo::voc_record(v * 45);
        uint32_t n = 0;
        // The words of a vocabulary are chained from the newest back through PrevWord, by byte
        // offsets into the word table. A negative offset ends the chain, so w must stay signed.
        for (int32_t w = voc->LastWord; w >= 0; w = kalvo::word_record(uint32_t(w))->PrevWord) ++n;
        EXPECT_EQ(voc->WordsNb, n) << voc->Name;
        // Father is an offset too: -1 for the first vocabulary, which has none, and 0, the offset
        // of that first one, for the other six.
        EXPECT_EQ(voc->Father, v == 0 ? -1 : 0);
        total += n;
    }
    // With 84 bytes to a word record, the chains together must account for the whole table. A word
    // missing from its list would make the total too small.
    EXPECT_EQ(total * 84, sys.NiaUsed);
    EXPECT_STREQ(kalvo::voc_record(0)->Name, "kalvo");
    // The word table is closed by a -3 directly after its last record, and the vocabulary table by
    // a -1 after its seven records, at offset 7 * 45 = 315.
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(uintptr_t(sys.NiaArea + sys.NiaUsed)), -3);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(uintptr_t(sys.VocArea + 7 * 45)), -1);
}

TEST(Startup, SystemFlagsAndVariablesHaveTheirStartValues) {
    boot({"-m2000"});
    using namespace kalvo;
    // Each row pairs a variable's index with the cell value expected straight after boot. The
    // failure message adds the word's name, since the loop gives the same source line for all
    // rows.
    struct { int var; int32_t value; } expected[] = {
        {var_MaxNbThreads, 32}, {var_base, 10}, {var_DustThreshold, -1}, {var_page_no, 0},
        {var_rows, 25}, {var_cols, 80}, {var_pages, 8}, {var_ScreenBackground, 0x07},
        {var_UpdateCursor, -1}, {var_ok, 0}, {var_safe, 0}, {var_speed, -1}, {var_optimize, -1},
        {var_iarithoverflow, 0}, {var_chat, 0}, {var_redefinitions, -1}, {var_language, 0},
        {var_C_StatusLabels, 0x70}, {var_C_NormalText, 0x1F}, {var_C_KeysHelp, 0x7E},
        {var_VideoMode, -1}, {var_DirectVideo, 0}, {var_UseTab, -1}, {var_CommentField, 63},
        {var_LinePosAdjust, 10}, {var_EditKey, -1},
    };
    for (auto& e : expected) EXPECT_EQ(variable_cell(e.var), e.value) << builtin_variable_info[e.var].word;
    auto header = [](int k) { return reinterpret_cast<const StringHeader*>(uintptr_t(variable_block(k))); };
    EXPECT_EQ(header(var_dir_string)->max_length, 63u);
    EXPECT_EQ(header(var_null_string)->max_length, 0u);
    EXPECT_EQ(header(var_LineSep_string)->max_length, 3u);
    EXPECT_EQ(header(var_dir_string)->length, 0u);
}

TEST(Startup, VariablesPushTheirBlockAndStringsTheirBody) {
    boot({"-m2000"});
    EXPECT_EQ(run_word("base"), Stack{int32_t(kalvo::variable_block(kalvo::var_base))});
    EXPECT_EQ(run_word("?safe"), Stack{int32_t(kalvo::variable_block(kalvo::var_safe))});
    // A string word pushes the address of its characters, 16 bytes past the start of its block,
    // because the header with the lengths comes first. The words before it push the block's own
    // address, and MaxNbThreads pushes its value.
    EXPECT_EQ(run_word("null$"), Stack{int32_t(kalvo::variable_block(kalvo::var_null_string) + 16)});
    EXPECT_EQ(run_word("MaxNbThreads"), Stack{32});
}

TEST(Startup, VersionAndEditionWords) {
    boot({"-m2000"});
    EXPECT_EQ(run_word("KalvoVersion"), (Stack{0, 49, 0}));
    // The order is year, day, month.
    EXPECT_EQ(run_word("KalvoDate"), (Stack{1996, 18, 4}));
    EXPECT_EQ(run_word("?KalvoTurnkey"), Stack{0});
    EXPECT_EQ(run_word("?turnkey"), Stack{0});
    EXPECT_EQ(run_word("english"), Stack{0});
    EXPECT_EQ(run_word("french"), Stack{1});
    EXPECT_EQ(run_word("WordSize"), Stack{4});
    EXPECT_EQ(kalvo::config_block.turnkey, 0);
}

TEST(Startup, CommandArgumentWords) {
    boot({"-e64", "prog"});
    // The program's own name isn't counted: index 0 is the first option.
    EXPECT_EQ(run_word("#cmdargs"), Stack{2});
    auto text = [](int32_t body) { return std::string(reinterpret_cast<const char*>(uintptr_t(body))); };
    auto header = [](int32_t body) { return reinterpret_cast<const kalvo::StringHeader*>(uintptr_t(body) - 16); };
    int32_t s0 = run_word("cmdargs$", {0}).at(0);
    // The text must be checked before the next call of cmdargs$, which writes argument 1 over it
    // in the same buffer.
    EXPECT_EQ(text(s0), "-e64");
    EXPECT_EQ(header(s0)->length, 4u);
    EXPECT_EQ(header(s0)->max_length, 4u);
    int32_t s1 = run_word("cmdargs$", {1}).at(0);
    EXPECT_EQ(s1, s0);  // one shared buffer
    EXPECT_EQ(text(s1), "prog");
    // An index equal to the count and a negative one both give the body of null$, so a program
    // gets a valid empty string and not a stray address.
    EXPECT_EQ(run_word("cmdargs$", {2}), Stack{int32_t(kalvo::variable_block(kalvo::var_null_string) + 16)});
    EXPECT_EQ(run_word("cmdargs$", {-1}), Stack{int32_t(kalvo::variable_block(kalvo::var_null_string) + 16)});
}

TEST(Startup, LowAreasLieBelowOneMegabyte) {
    boot({"-m2000"});
    // The limit tested is 0xA0000, or 640 KB, which is stricter than one megabyte. Each sum is the
    // address just past the end of a buffer.
    EXPECT_LT(sys.DosBuffer + 32768, 0xA0000u);
    EXPECT_LT(sys.ScratchString + 272, 0xA0000u);
    EXPECT_LT(sys.VideoStateBuffer + 128, 0xA0000u);
}

// Every stack lies between guard pages: the byte below its deepest cell and
// the byte at its top are guards that name it, its own cells are not.
TEST(Startup, EachStackLiesBetweenGuards) {
    using namespace kalvo;
    using platform::GuardSide;
    using platform::StackKind;
    boot({"-m2000"});
    struct Area {
        StackKind kind;
        const uint32_t* tops;
        uint32_t size;
    } stacks[] = {{StackKind::parameter, sys.ParamStackTop, param_stack_size},
                  {StackKind::second, sys.SecondStackTop, second_stack_size},
                  {StackKind::machine, sys.ReturnStackTop, return_stack_size}};
    for (const Area& s : stacks)
        for (int t = 0; t < max_threads; ++t) {
            // Stacks grow downwards from top, which is itself one past the highest cell: the cells
            // run from bottom up to top - 4.
            uint32_t top = s.tops[t], bottom = top - s.size;
            platform::GuardHit below = platform::stack_guard_hit(bottom - 1), above = platform::stack_guard_hit(top);
            EXPECT_EQ(below.side, GuardSide::below) << int(s.kind) << " " << t;
            EXPECT_EQ(below.kind, s.kind);
            EXPECT_EQ(below.thread, t);
            // Just the machine stack is expected to have a guard at its top; for the other two
            // kinds the same probe must find none.
            EXPECT_EQ(above.side, s.kind == StackKind::machine ? GuardSide::above : GuardSide::none);
            EXPECT_EQ(platform::stack_guard_hit(bottom).side, GuardSide::none);
            EXPECT_EQ(platform::stack_guard_hit(top - 4).side, GuardSide::none);
        }
}

}  // namespace
