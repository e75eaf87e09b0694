// The compile-time structure stack: its records, its room, and what `;`
// says about each record left open.
#include <gtest/gtest.h>

#include "compiler/structures.h"
#include "kernel/error_numbers.h"
#include "tests/support/child_run.h"
#include "tests/support/compiler_session.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

TEST(Structures, ARecordIsItsTagOnItsDwords) {
    structures_reset();
    uint32_t top = structure_stack_pointer();
    // Three dwords are written, two values and the tag, which accounts for the 12 bytes below. The
    // first value listed ends up next to the tag, so peek(1) gives 120 and peek(2) gives 80.
    structure_push_record(StructureTag::begin_while, {120, 80});
    EXPECT_EQ(structure_stack_pointer(), top - 12);
    // The tag lies at the pointer itself. The pointer is kept as a 32-bit number and is widened to
    // pointer size before the cast.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(uintptr_t(structure_stack_pointer())), 0x5768696Cu);
    EXPECT_TRUE(structure_top_is(StructureTag::begin_while));
    EXPECT_FALSE(structure_top_is(StructureTag::begin));
    EXPECT_EQ(structure_peek(1), 120u);
    EXPECT_EQ(structure_peek(2), 80u);
    // Only the tag is taken off here. The caller must then pop exactly as many values as the
    // record was pushed with, or the next tag is looked for in the wrong place.
    EXPECT_EQ(structure_pop_tag(StructureTag::begin_while, err_while_missing), StructureTag::begin_while);
    EXPECT_EQ(structure_pop(), 120u);
    EXPECT_EQ(structure_pop(), 80u);
    EXPECT_TRUE(structures_empty());
    EXPECT_EQ(structure_stack_pointer(), top);
}

TEST(Structures, EitherOfTwoTagsCanClose) {
    structures_reset();
    structure_push_record(StructureTag::if_, {9});
    structure_push_record(StructureTag::else_, {27});
    // The returned tag tells the caller which of the two it met. The newer record comes off first:
    // else_ with 27, then if_ with 9.
    EXPECT_EQ(structure_pop_tag(StructureTag::if_, StructureTag::else_, err_if_missing), StructureTag::else_);
    EXPECT_EQ(structure_pop(), 27u);
    EXPECT_EQ(structure_pop_tag(StructureTag::if_, StructureTag::else_, err_if_missing), StructureTag::if_);
    EXPECT_EQ(structure_pop(), 9u);
}

TEST(Structures, TheWrongRecordOrNoneIsTheClosingWordsError) {
    // An empty stack and a record of another kind must end in the same report, that of the error
    // number passed in. The report does not return to the caller, hence the child run.
    for (bool empty : {true, false}) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            if (!empty) structure_push_record(StructureTag::if_, {0});
            structure_pop_tag(StructureTag::begin, err_begin_missing);
        });
        EXPECT_FALSE(r.returned());
        EXPECT_NE(r.output.find("'BEGIN' not called beforehand"), std::string::npos) << r.output;
    }
}

TEST(Structures, TwentyFourTwoDwordRecordsFitAndNoMore) {
    structures_reset();
    // Each record takes two dwords, its tag and one value, so 24 of them fill 48 dwords. Counted
    // from the top, the newest value is at 1 and the oldest at 2 * 23 + 1 = 47.
    for (int i = 0; i < 24; ++i) structure_push_record(StructureTag::begin, {uint32_t(i)});
    EXPECT_EQ(structure_peek(1), 23u);
    EXPECT_EQ(structure_peek(47), 0u);
    structures_reset();
    ChildRun r = run_in_child([] {
        CompilerSession s;
        // One record more than in the loop above: the push of the 25th has to end in the report.
        for (int i = 0; i < 25; ++i) structure_push_record(StructureTag::begin, {uint32_t(i)});
    });
    EXPECT_FALSE(r.returned());
    EXPECT_NE(r.output.find("Too many nested control structures"), std::string::npos) << r.output;
}

TEST(Structures, SemicolonNamesTheStructureLeftOpen) {
    struct Case {
        StructureTag tag;
        const char* message;
    };
    // The texts are searched for literally in the output, so they must match the printed messages
    // letter by letter. if_ shares its message with else_, and case_ with case_tipof.
    const Case cases[] = {
        {StructureTag::begin, "BEGIN... structure not ended"},
        {StructureTag::begin_while, "BEGIN...WHILE...REPEAT structure not endded"},
        {StructureTag::if_, "IF...ELSE...ENDIF structure not ended"},
        {StructureTag::else_, "IF...ELSE...ENDIF structure not ended"},
        {StructureTag::times, "TIMES...ENDTIMES structure not ended"},
        {StructureTag::do_, "DO...ENDDO structure not ended"},
        {StructureTag::make, "MAKE...ENDMAKE structure not ended"},
        {StructureTag::when, "DO...(NOT)WHEN...ENDDO or LOOP...(NOT)WHEN...ENDLOOP structure not ended"},
        {StructureTag::case_, "CASE...ENDCASE structure not ended"},
        {StructureTag::case_tipof, "CASE...ENDCASE structure not ended"},
        {StructureTag::of, "CASE...OF..ENDOF...ENDCASE structure not ended"},
    };
    for (const Case& c : cases) {
        ChildRun r = run_in_child([&] {
            CompilerSession s;
            // The definition is left open over two lines, so that the records can be pushed
            // between its start and the semicolon that inspects them.
            s.line(": t");
            // The record on top decides: an older one beneath says nothing.
            structure_push_record(StructureTag::begin, {0});
            structure_push_record(c.tag, {0});
            s.line(";");
        });
        EXPECT_FALSE(r.returned()) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << " printed " << r.output;
    }
}

}  // namespace
