// rt_FreeAutolVar: the table after its call names the record caches of a
// definition's sites; each cache that holds a record gives its block back
// and reads "no block" again, the others stay as they are, and the call
// returns past the table.
#include <gtest/gtest.h>

#include "compiler/automatic_words.h"
#include "data/data_dictionary.h"
#include "kernel/data_records.h"
#include "tests/support/control_fixture.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

TEST(AutomaticRelease, HeldBlocksGoBackAndTheCachesAreEmptied) {
    CompilerSession s;
    static uint32_t caches[3];
    uint32_t data_used = sys.DataUsed;
    Allotted first = allot_record(8, BlockKind::automatic);
    Allotted second = allot_record(12, BlockKind::automatic);
    caches[0] = first.record;
    caches[1] = no_block;
    caches[2] = second.record;
    s.line(": t");
    compile_call(find_word("rt_FreeAutolVar")->Code);
    emit_dword(3);
    for (int k = 2; k >= 0; --k) emit_dword(uint32_t(uintptr_t(&caches[k])) - code_here_address());
    s.line("5 ;");
    EXPECT_EQ(s.run_word("t"), (Stack{5}));  // the push of 5 follows the table
    EXPECT_EQ(caches[0], no_block);
    EXPECT_EQ(caches[1], no_block);
    EXPECT_EQ(caches[2], no_block);
    dust();
    EXPECT_EQ(sys.DataUsed, data_used);
    EXPECT_EQ(s.run_word("t"), (Stack{5}));  // nothing held: nothing released
}

}  // namespace
