// The data dictionary's operations on a booted system: allocation at the
// bottom, release at once or by marking, the free list, dust's compaction
// and the releases by word, by kind and by thread; a long random soak checks
// that no block is lost or corrupted and that no record points at memory
// that is not in use.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <random>
#include <vector>

#include "data/data_dictionary.h"
#include "dictionary/dictionary.h"
#include "kernel/data_records.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "tests/support/data_code.h"
#include "tests/support/error_child.h"
#include "tests/support/system_boot.h"

namespace {

using namespace kalvo;
using namespace kalvo::testing;

// Records are named by byte offset into the table, not by index; consecutive records lie 16 bytes
// apart, which is why the tests step by 16. The reference reads the live slot, so an `Addr`
// changed by `dust` shows through it.
DataRecord& rec(uint32_t offset) { return data_record(offset); }
uint8_t* bytes(uint32_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }
// The gap between the end of the code and the lowest data byte. The result is signed, so tests
// that pass it on as a size cast it to `uint32_t` first.
int32_t memfree() { return int32_t(sys.AreaTop - sys.DataUsed - (sys.CodeBase + sys.CodeHere)); }

// The bytes a block of that tag holds.
uint8_t pattern(uint32_t tag, uint32_t i) { return uint8_t(tag * 31 + i * 7 + (i >> 8)); }
// Writes at the address the allocation returned, not through the record. It must run before a
// `dust` that could move the block, because `a.address` is not updated.
void paint(const Allotted& a, uint32_t size, uint32_t tag) {
    for (uint32_t i = 0; i < size; ++i) bytes(a.address)[i] = pattern(tag, i);
}
// Reads place and size from the record as they are now, so it finds a block that `dust` has moved.
// An empty block has no bytes to compare and passes.
bool painted(uint32_t record, uint32_t tag) {
    const DataRecord& r = rec(record);
    for (uint32_t i = 0; i < r.Size; ++i)
        if (bytes(r.Addr)[i] != pattern(tag, i)) return false;
    return true;
}

class DataDictionary : public ::testing::Test {
protected:
    // Each test starts on a newly booted system, so exact offsets and totals such as
    // `DataSystemUsed + 8` can be expected without regard to the tests before it.
    void SetUp() override { boot({"-m2000"}); }
};

TEST_F(DataDictionary, AllotTakesTheBottomAndFillsTheRecord) {
    uint32_t low = sys.DataLow, used = sys.DdirUsed;
    Allotted a = allot_record(24, BlockKind::automatic);
    // With the free list empty the record comes from the end of the table, so its offset is the
    // old `DdirUsed`.
    EXPECT_EQ(a.record, used);
    EXPECT_EQ(a.address, low - 24);
    EXPECT_EQ(sys.DataLow, low - 24);
    // `DataLow` and `DataUsed` describe the same boundary from two sides and must change together;
    // the soak test checks this equality again.
    EXPECT_EQ(sys.DataLow, sys.AreaTop - sys.DataUsed);
    const DataRecord& r = rec(a.record);
    EXPECT_EQ(r.NxtFreed, -1);
    EXPECT_EQ(r.Size, 24u);
    EXPECT_EQ(r.Addr, a.address);
    // `WordNb` is an index, while `newest_word_of_current` gives a byte offset, hence the division
    // by the record size.
    EXPECT_EQ(r.WordNb, newest_word_of_current() / sizeof(WordRecord));
    EXPECT_EQ(r.Thread, 0);
    EXPECT_EQ(r.Flags, data_flag::automatic);
    EXPECT_EQ(rec(allot_record(4, BlockKind::dynamic).record).Flags, data_flag::dynamic);
    EXPECT_EQ(rec(allot_record(4, BlockKind::plain).record).Flags, 0);
}

TEST_F(DataDictionary, ReleasingTheNewestGivesItsBytesBackAtOnce) {
    int32_t before = memfree();
    uint32_t used = sys.DdirUsed;
    // The block is both the lowest one and the owner of the last record, so its bytes and its
    // record can be taken back without moving anything.
    unallot(allot_record(100, BlockKind::plain).record);
    EXPECT_EQ(memfree(), before);
    EXPECT_EQ(sys.DdirUsed, used);
    EXPECT_EQ(salvage_count(), 0u);
}

TEST_F(DataDictionary, ReleasingAnOlderBlockMarksItUntilDust) {
    // Blocks are laid downwards: `a` is highest, `b` lies in the middle and `c` is lowest.
    // Releasing `b` leaves a hole of 40 bytes that only a move of `c` can close.
    Allotted a = allot_record(12, BlockKind::plain), b = allot_record(40, BlockKind::plain),
             c = allot_record(8, BlockKind::plain);
    paint(a, 12, 1);
    paint(b, 40, 2);
    paint(c, 8, 3);
    int32_t before = memfree();
    unallot(b.record);
    // Counting the block twice would make the salvage count 80 instead of 40.
    unallot(b.record);  // a second release changes nothing
    EXPECT_EQ(salvage_count(), 40u);
    EXPECT_EQ(memfree(), before);
    EXPECT_EQ(rec(b.record).Flags, data_flag::marked);
    EXPECT_TRUE(painted(b.record, 2)) << "a marked block keeps its bytes until dust";

    dust();
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_EQ(memfree(), before + 40);
    EXPECT_EQ(rec(a.record).Addr, a.address);
    // Only blocks below the hole move, and they move up by its size: `c` rises by 40 while `a`,
    // above the hole, keeps its address.
    EXPECT_EQ(rec(c.record).Addr, c.address + 40);
    EXPECT_TRUE(painted(a.record, 1));
    EXPECT_TRUE(painted(c.record, 3));
    EXPECT_EQ(rec(b.record).Flags, data_flag::reclaimed);
    EXPECT_EQ(sys.DdirFreeList, b.record);
    EXPECT_EQ(sys.DataLow, rec(c.record).Addr);
}

TEST_F(DataDictionary, AReusedRecordGetsTheBottomAndReleasingTheLastRecordThenOnlyMarks) {
    Allotted a = allot_record(8, BlockKind::plain), b = allot_record(8, BlockKind::plain);
    allot_record(8, BlockKind::plain);
    // Puts the first record of the three on the free list, so that the next allocation separates
    // the order of the records from the order of the blocks.
    unallot(a.record);
    dust();
    ASSERT_EQ(sys.DdirFreeList, a.record);
    Allotted reused = allot_record(16, BlockKind::plain);
    EXPECT_EQ(reused.record, a.record);
    EXPECT_EQ(reused.address, sys.DataLow);
    EXPECT_EQ(sys.DdirFreeList, uint32_t(-1));
    // The last record of the table no longer holds the lowest block.
    uint32_t last = sys.DdirUsed - 16;
    // Being last in the table is not enough for a release at once. The reused block of 16 bytes
    // lies below this one, so its 8 bytes are only marked and `DdirUsed` stays.
    unallot(last);
    EXPECT_EQ(salvage_count(), 8u);
    EXPECT_EQ(sys.DdirUsed, last + 16);
    // The reused record is the lowest but not the last: marked as well.
    unallot(reused.record);
    // The 8 bytes marked before and the 16 of the reused block.
    EXPECT_EQ(salvage_count(), 24u);
    dust();
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_EQ(rec(b.record).Addr, sys.DataLow);
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed + 8) << "only b is left";
}

TEST_F(DataDictionary, DustGivesTrailingRecordsBackToTheTable) {
    uint32_t used = sys.DdirUsed;
    Allotted a = allot_record(8, BlockKind::plain), b = allot_record(8, BlockKind::plain);
    // `b` still lies below, so this release only marks `a`. The release of `b` then shortens the
    // table by one record but does not go on to `a`, although that is now the last.
    unallot(a.record);
    unallot(b.record);  // the last and lowest: at once
    EXPECT_EQ(sys.DdirUsed, used + 16);
    dust();
    // `a` was the last record when `dust` reclaimed it, so the table shrinks past it. It must not
    // stay on the free list as well, or an offset beyond `DdirUsed` could be handed out.
    EXPECT_EQ(sys.DdirUsed, used);
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed);
    EXPECT_EQ(sys.DdirFreeList, uint32_t(-1));
}

TEST_F(DataDictionary, BuiltInAndUnusedRecordsAreNeverReleased) {
    uint32_t used = sys.DdirUsed, data = sys.DataUsed;
    // In order: the first and the last built-in record, the first offset past the table, an offset
    // that is not on a record boundary, and one so high that adding 16 wraps to 0.
    for (uint32_t r : {0u, sys.DdirSystemUsed - 16, sys.DdirUsed, sys.DdirUsed + 3, 0xFFFFFFF0u}) unallot(r);
    Allotted a = allot_record(8, BlockKind::plain);
    allot_record(8, BlockKind::plain);
    unallot(a.record);
    dust();
    unallot(a.record);  // on the free list now
    EXPECT_EQ(sys.DdirFreeList, a.record);
    // -1 ends the list. Linking the record a second time would make it point at itself, and a walk
    // of the list would not end.
    EXPECT_EQ(rec(a.record).NxtFreed, -1);
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_EQ(sys.DdirUsed, used + 32);
    EXPECT_EQ(sys.DataUsed, data + 8);
}

TEST_F(DataDictionary, ZeroSizedBlocksMoveWithTheBlocksBelow) {
    Allotted a = allot_record(8, BlockKind::plain), empty = allot_record(0, BlockKind::plain),
             c = allot_record(4, BlockKind::plain);
    // An allocation of 0 bytes leaves `DataLow` where it was, so the empty block shares the
    // address of the block made before it.
    ASSERT_EQ(empty.address, a.address);
    paint(c, 4, 9);
    unallot(a.record);
    dust();
    // The 8 bytes of `a` close up, and the empty block must rise with `c`. Left at its old address
    // it would point into the bytes of whatever lies there afterwards.
    EXPECT_EQ(rec(empty.record).Addr, a.address + 8);
    EXPECT_GE(rec(empty.record).Addr, sys.DataLow);
    EXPECT_TRUE(painted(c.record, 9));
}

// An empty block adds nothing to the salvage count, so dust would never
// come to it: its record goes back at once. One made after the lowest block
// stays at the bottom when that block is given back.
TEST_F(DataDictionary, EmptyBlocksNeverLingerOrFallBelowTheData) {
    allot_record(8, BlockKind::plain);
    Allotted empty = allot_record(0, BlockKind::plain);
    allot_record(4, BlockKind::plain);
    unallot(empty.record);
    EXPECT_EQ(rec(empty.record).Flags, data_flag::reclaimed);
    EXPECT_EQ(sys.DdirFreeList, empty.record);

    Allotted middle = allot_record(4, BlockKind::plain);
    allot_record(0, BlockKind::plain);  // takes the free record
    Allotted lowest = allot_record(16, BlockKind::plain);
    // Other blocks were made after this one, so it is marked, and `dust` puts its record on the
    // free list for the next allocation.
    unallot(middle.record);
    dust();
    Allotted reused = allot_record(0, BlockKind::plain);  // from the free list: not the last record
    ASSERT_EQ(reused.record, middle.record);
    // `reused` stands at the old `DataLow`, the start of this block. Giving back 16 bytes raises
    // `DataLow` by 16, so the empty block has to be raised too or it would lie below the data
    // area.
    unallot(lowest.record);  // the last record and the lowest block
    EXPECT_EQ(rec(reused.record).Addr, sys.DataLow);
    EXPECT_EQ(salvage_count(), 0u);
}

TEST_F(DataDictionary, ReallotKeepsTheWordAndKindAndReplacesTheBlock) {
    Allotted a = allot_record(8, BlockKind::automatic);
    // A number other than the one an allocation would store by itself, so the checks below show
    // that `reallot_record` carries it over.
    rec(a.record).WordNb = 7;
    Allotted b = reallot_record(a.record, 32);
    EXPECT_EQ(b.record, a.record) << "released at once, the record is taken again";
    EXPECT_EQ(rec(b.record).Size, 32u);
    EXPECT_EQ(rec(b.record).WordNb, 7);
    EXPECT_EQ(rec(b.record).Flags, data_flag::automatic);
    EXPECT_EQ(salvage_count(), 0u);

    // Puts a block below `b`, so the next reallot can only mark the old 32 bytes and has to take
    // another record.
    allot_record(4, BlockKind::plain);
    Allotted c = reallot_record(b.record, 16);
    EXPECT_NE(c.record, b.record);
    EXPECT_EQ(salvage_count(), 32u);
    EXPECT_EQ(rec(c.record).WordNb, 7);
    EXPECT_EQ(rec(c.record).Flags, data_flag::automatic);
}

// The block moves, the record stays: code that reads the block through the
// record finds the new one.
TEST_F(DataDictionary, MoveRecordGivesTheSameRecordANewBlock) {
    Allotted a = allot_record(8, BlockKind::automatic);
    rec(a.record).WordNb = 7;
    uint32_t used = sys.DdirUsed, end = a.address + 8;
    Allotted b = move_record(a.record, 32);  // the last record and the lowest block
    EXPECT_EQ(b.record, a.record);
    // The old 8 bytes are given back before the 32 are taken, so the block grows downwards from
    // the same end: its address falls by 24.
    EXPECT_EQ(b.address + 32, end) << "ends where the old block ended";
    EXPECT_EQ(sys.DdirUsed, used);
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_EQ(rec(b.record).Size, 32u);
    EXPECT_EQ(rec(b.record).Addr, b.address);
    EXPECT_EQ(rec(b.record).WordNb, 7);
    EXPECT_EQ(rec(b.record).Flags, data_flag::automatic);

    Allotted below = allot_record(4, BlockKind::plain);
    paint(b, 32, 3);
    paint(below, 4, 5);
    Allotted c = move_record(b.record, 16);  // leaves the old block behind
    EXPECT_EQ(c.record, b.record);
    EXPECT_EQ(c.address, sys.DataLow);
    EXPECT_EQ(salvage_count(), 32u);
    // The record keeps its offset for the new block, so the 32 old bytes need a record of their
    // own until `dust`. With the free list empty, that is the one just added at the end of the
    // table.
    const DataRecord& left = rec(sys.DdirUsed - 16);
    EXPECT_EQ(left.Addr, b.address);
    EXPECT_EQ(left.Size, 32u);
    // The mark alone: the record left behind does not inherit the automatic kind, which stays with
    // the moved block.
    EXPECT_EQ(left.Flags, data_flag::marked);
    paint(c, 16, 9);
    dust();
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_TRUE(painted(c.record, 9));
    EXPECT_TRUE(painted(below.record, 5));
    EXPECT_EQ(rec(c.record).Addr, sys.DataLow);
}

// An empty block made after the lowest one, from the free list, shares its
// address; the block that moves over its old place leaves it outside.
TEST_F(DataDictionary, MoveRecordKeepsEmptyBlocksOutOfTheNewBlock) {
    Allotted x = allot_record(4, BlockKind::plain), y = allot_record(4, BlockKind::plain);
    unallot(x.record);
    dust();
    Allotted empty = allot_record(0, BlockKind::plain);
    ASSERT_EQ(empty.record, x.record);
    // `dust` has moved `y` up by 4, so its address is read from the record; `y.address` is out of
    // date here.
    ASSERT_EQ(empty.address, rec(y.record).Addr);
    uint32_t end = rec(y.record).Addr + 4;
    Allotted moved = move_record(y.record, 32);
    EXPECT_EQ(moved.address + 32, end);
    // The new block covers `end - 32` to `end`. The empty block stood at `end - 4`, which is now
    // inside it, so it has to move up to `end`.
    EXPECT_EQ(rec(empty.record).Addr, end);
    EXPECT_GE(rec(empty.record).Addr, sys.DataLow);
}

TEST_F(DataDictionary, ReleasesByWordByKindAndByThread) {
    Allotted w5 = allot_record(8, BlockKind::plain);
    rec(w5.record).WordNb = 5;
    Allotted auto0 = allot_record(8, BlockKind::automatic);
    sys.ActiveThreadNo = 3;
    Allotted auto3 = allot_record(8, BlockKind::automatic);
    // Made last and never released, this block keeps the others from being both lowest and last,
    // so each release below marks its block and leaves a flag to test.
    Allotted plain3 = allot_record(8, BlockKind::plain);
    sys.ActiveThreadNo = 0;
    auto marked = [](const Allotted& a) { return (rec(a.record).Flags & data_flag::marked) != 0; };

    // Both conditions must hold: `auto0` is automatic but belongs to thread 0, and `plain3`
    // belongs to thread 3 but is not automatic.
    release_thread_data(3);
    EXPECT_TRUE(marked(auto3));
    EXPECT_FALSE(marked(auto0) || marked(plain3) || marked(w5));
    release_automatic_data();
    EXPECT_TRUE(marked(auto0));
    EXPECT_FALSE(marked(plain3) || marked(w5));
    // The function takes the word record's byte offset, whereas `WordNb` holds the index 5.
    release_word_data(5 * sizeof(WordRecord));
    EXPECT_TRUE(marked(w5));
    EXPECT_FALSE(marked(plain3));
    EXPECT_EQ(salvage_count(), 24u);
    dust();
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed + 8);
    EXPECT_EQ(rec(plain3.record).Addr, sys.AreaTop - sys.DataUsed);
}

TEST_F(DataDictionary, ReleaseDataNoLongerNeededLeavesNoAutomaticBlock) {
    Allotted keep = allot_record(8, BlockKind::plain);
    paint(keep, 8, 4);
    allot_record(8, BlockKind::automatic);
    Allotted gone = allot_record(8, BlockKind::plain);
    allot_record(8, BlockKind::automatic);
    unallot(gone.record);
    release_data_no_longer_needed();
    // Unlike the releases by kind and by thread, this one leaves nothing waiting: both automatic
    // blocks and `gone`, which was marked before the call, are off the data area when it returns.
    EXPECT_EQ(salvage_count(), 0u);
    EXPECT_EQ(sys.DataUsed, sys.DataSystemUsed + 8);
    EXPECT_TRUE(painted(keep.record, 4));
}

// Errors come before any change, so the child only shows the report.
TEST(DataDictionaryErrors, OutOfMemoryAndFullTable) {
    struct Case {
        const char* what;
        void (*body)();
        const char* message;
    };
    // The size that would wrap is -16 as a 32-bit number, so a plain sum with `DataUsed` would
    // come out small and seem to fit. The move asks for 9 more than `memfree` because the lone
    // block's own 8 bytes count as room.
    const Case cases[] = {
        {"more than memfree", [] { allot_record(uint32_t(memfree()) + 1, BlockKind::plain); },
         "Allot failed: out of memory"},
        {"a size that would wrap", [] { allot_record(0xFFFFFFF0u, BlockKind::plain); }, "Allot failed: out of memory"},
        {"reallot of a marked block beyond memfree",
         [] {
             Allotted a = allot_record(8, BlockKind::plain);
             // Keeps `a` from being the lowest block; its 8 bytes are then only marked and do not
             // add to the room for the new size.
             allot_record(8, BlockKind::plain);
             reallot_record(a.record, uint32_t(memfree()) + 1);
         },
         "Allot failed: out of memory"},
        {"move of a block beyond memfree",
         [] { move_record(allot_record(8, BlockKind::plain).record, uint32_t(memfree()) + 9); },
         "Allot failed: out of memory"},
        {"move of a block that leaves a record, in a full table",
         [] {
             Allotted a = allot_record(8, BlockKind::plain);
             while (sys.DdirUsed < ddir_area_size) allot_record(0, BlockKind::plain);
             // `a` has bytes and is no longer the last record, so its old place needs a second
             // record. The table has no room for one and the free list is empty.
             move_record(a.record, 16);
         },
         "Data allocation table full"},
        {"the 1537th record",
         [] {
             while (sys.DdirUsed < ddir_area_size) allot_record(0, BlockKind::plain);
             // The loop ends with the table exactly full and no record free, so this allocation is
             // the first that finds none.
             allot_record(0, BlockKind::plain);
         },
         "Data allocation table full"},
    };
    for (const Case& c : cases) {
        // Each body ends in an error report, so it runs in a child and the test reads the message
        // from the child's output.
        ChildRun run = run_error_child(c.body);
        EXPECT_NE(report_of(run).find(c.message), std::string::npos) << c.what << ": " << run.output;
    }
}

TEST_F(DataDictionary, AFullTableStillAllotsFromTheFreeList) {
    while (sys.DdirUsed < ddir_area_size) allot_record(4, BlockKind::plain);
    uint32_t middle = sys.DdirSystemUsed + 16 * 100;
    unallot(middle);
    // A marked record cannot be taken yet; `dust` is what puts it on the free list.
    dust();
    EXPECT_EQ(allot_record(4, BlockKind::plain).record, middle);
}

TEST_F(DataDictionary, ReallotBeyondMemoryForTheLastBlockCountsItsOwnBytes) {
    Allotted a = allot_record(64, BlockKind::automatic);
    uint32_t all = uint32_t(memfree()) + 64;
    // The old 64 bytes are released before the room is checked. The new block then fills the whole
    // gap down to the code, leaving `memfree` at 0.
    Allotted b = reallot_record(a.record, all);
    EXPECT_EQ(memfree(), 0);
    EXPECT_EQ(rec(b.record).Size, all);
}

// Thousands of blocks allotted, re-allotted, grown, released and compacted
// in a random order:
// after each dust every surviving block holds its bytes, its record is
// intact, and the live blocks lie packed below the built-in variables.
TEST_F(DataDictionary, SoakOfAllotReleaseAndDust) {
    // The seed is fixed and `mt19937` gives the same sequence everywhere, so a failing step number
    // can be reached again. An added or removed `rng()` call changes all the steps after it.
    std::mt19937 rng(20261225);
    // What the test expects of a record. `flags` holds the kind without the mark, and a marked
    // block stays in the map because its bytes must last until `dust`.
    struct Live {
        uint32_t size, tag;
        uint8_t flags;
    };
    std::map<uint32_t, Live> live;  // by record
    uint32_t next_tag = 1, dusts = 0;

    // An `ASSERT` in here leaves only this lambda, not the test; the `HasFailure` check at the end
    // of the loop is what stops the run.
    auto check_records = [&](bool packed) {
        uint64_t in_use = 0, marked = 0, empty = 0;
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (auto& [record, l] : live) {
            const DataRecord& r = rec(record);
            ASSERT_EQ(r.NxtFreed, -1);
            ASSERT_EQ(r.Size, l.size);
            ASSERT_EQ(r.Flags & ~data_flag::marked, l.flags);
            ASSERT_GE(r.Addr, sys.DataLow);
            ASSERT_LE(r.Addr + r.Size, sys.AreaTop - sys.DataSystemUsed);
            ASSERT_TRUE(painted(record, l.tag)) << "record " << record;
            in_use += r.Size;
            if (r.Flags & data_flag::marked) marked += r.Size;
            if (r.Size == 0) ++empty;
            spans.push_back({r.Addr, r.Size});
        }
        std::sort(spans.begin(), spans.end());
        // Sorted by address and then size, each block must end at or before the next begins. An
        // empty block at the start or end of another passes; one at 104 inside a block from 100 to
        // 108 fails.
        for (size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].first + spans[i - 1].second, spans[i].first);
        ASSERT_EQ(marked, salvage_count());
        ASSERT_EQ(empty, sys.DataEmptyBlocks);
        ASSERT_EQ(sys.DataLow, sys.AreaTop - sys.DataUsed);
        if (packed) {
            ASSERT_EQ(salvage_count(), 0u);
            // Equality means no gaps: the bytes in use are exactly the sum of the blocks that
            // survived.
            ASSERT_EQ(sys.DataUsed, sys.DataSystemUsed + in_use);
        }
        for (uint32_t f = sys.DdirFreeList; f != uint32_t(-1); f = uint32_t(rec(f).NxtFreed)) {
            ASSERT_LT(f, sys.DdirUsed);
            // A record that is both live and on the free list would be given to a second block
            // while the first still uses it.
            ASSERT_EQ(live.count(f), 0u);
            ASSERT_TRUE(rec(f).Flags & data_flag::reclaimed);
        }
    };

    // Released records leave `live` only when dust has reclaimed them.
    std::set<uint32_t> released;
    for (int step = 0; step < 30000; ++step) {
        uint32_t roll = rng() % 100;
        // The limit leaves spare records for the reallots, moves and grows, which can need one
        // more each before the next `dust`. At the limit these rolls fall through to the release
        // branch instead.
        if (roll < 50 && sys.DdirUsed - sys.DdirSystemUsed < 1400 * 16) {
            uint32_t size = rng() % 4 == 0 ? 0 : rng() % 300;
            BlockKind kind = BlockKind(rng() % 3);
            Allotted a = allot_record(size, kind);
            ASSERT_EQ(live.count(a.record), 0u);
            paint(a, size, next_tag);
            // The expected flag is worked out from the kind's number: plain gives 0, kind 1 gives
            // 1 and kind 2 gives 2. Renumbering `BlockKind` or the flags breaks this line.
            live[a.record] = {size, next_tag++, uint8_t(kind == BlockKind::plain ? 0 : 1u << (uint8_t(kind) - 1))};
        } else if (roll < 88 && !live.empty()) {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            uint32_t record = it->first;
            // The pick may be a block that is already marked; releasing it again must change
            // nothing, and the set ignores the second insert.
            unallot(record);
            if (rec(record).Flags & data_flag::marked) {
                released.insert(record);
            } else {  // given back at once
                live.erase(it);
                released.erase(record);
            }
        } else if (roll < 91 && !live.empty()) {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            uint32_t record = it->first, size = rng() % 300;
            uint8_t flags = it->second.flags;
            Allotted a = reallot_record(record, size);
            // The old entry stays only if its block was marked. The same record coming back, or an
            // old record without the mark, means the old block is gone already.
            bool pending = a.record != record && (rec(record).Flags & data_flag::marked);
            if (!pending) {
                // Must come before the new entry is stored below, since `a.record` may be this
                // same record. It also ends the use of `it`, which is why size and flags were
                // copied first.
                live.erase(record);
                released.erase(record);
            } else {
                released.insert(record);
            }
            paint(a, size, next_tag);
            live[a.record] = {size, next_tag++, flags};
        } else if (roll < 94 && !live.empty()) {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            uint32_t record = it->first, size = rng() % 300;
            // Only blocks still in use are moved. `continue` also passes over the periodic check
            // at the end of the loop.
            if (rec(record).Flags & data_flag::marked) continue;
            Live old = it->second;
            uint32_t old_addr = rec(record).Addr;
            // Predicts the record that will hold the old place: the head of the free list, else
            // the first one past the table. It is read before the call because the call changes
            // both.
            uint32_t left = sys.DdirFreeList != uint32_t(-1) ? sys.DdirFreeList : sys.DdirUsed;
            bool at_once = record + 16 == sys.DdirUsed && old_addr == sys.DataLow;
            Allotted a = move_record(record, size);
            ASSERT_EQ(a.record, record);
            ASSERT_EQ(a.address, rec(record).Addr);
            // Moved at once, the block keeps its end: 8 bytes at 1000 that become 32 must start at
            // 976.
            if (at_once) ASSERT_EQ(a.address + size, old_addr + old.size);
            if (!at_once && old.size != 0) {  // the old place, marked, with a record of its own
                ASSERT_EQ(live.count(left), 0u);
                ASSERT_EQ(rec(left).Addr, old_addr);
                live[left] = {old.size, old.tag, 0};
                released.insert(left);
                ASSERT_TRUE(painted(left, old.tag));
            }
            paint(a, size, next_tag);
            live[record] = {size, next_tag++, old.flags};
        } else if (roll < 97 && !live.empty()) {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            uint32_t record = it->first, added = rng() % 100;
            if (rec(record).Flags & data_flag::marked) continue;
            uint32_t old_size = it->second.size, tag = it->second.tag;
            uint32_t left = sys.DdirFreeList != uint32_t(-1) ? sys.DdirFreeList : sys.DdirUsed;
            // Only the place counts here, not the record's position in the table: the lowest block
            // grows where it is, and an empty one has no old place to leave. A grow by 0 bytes of
            // a block higher up is expected to move it too.
            bool moves = rec(record).Addr != sys.DataLow && old_size != 0;
            Allotted a = grow_record(record, added);
            // The returned address is that of the added bytes, not of the block: 8 bytes grown by
            // 4 give `Addr + 8`.
            ASSERT_EQ(a.address, rec(record).Addr + old_size);
            it->second.size = old_size + added;
            // Checked before the repainting below: the old contents must stand at the start of the
            // block even though its address has changed.
            for (uint32_t i = 0; i < old_size; ++i) ASSERT_EQ(bytes(rec(record).Addr)[i], pattern(tag, i));
            paint({record, rec(record).Addr}, old_size + added, it->second.tag = next_tag++);
            if (moves) {  // the old place, marked, with a record of its own
                ASSERT_EQ(live.count(left), 0u);
                live[left] = {old_size, tag, 0};
                released.insert(left);
            }
        } else {
            // Reached by 3 rolls in 100, and by other rolls when no live block is there to pick.
            dust();
            ++dusts;
            // `dust` reclaims every marked record, so the expected map must drop them before the
            // check, which demands a salvage count of 0 and none of these records on the free list
            // among the live ones.
            for (uint32_t record : released) live.erase(record);
            released.clear();
            check_records(true);
        }
        if (step % 50 == 0) {
            check_records(false);
            ASSERT_FALSE(HasFailure()) << "at step " << step;
        }
    }
    // About 900 of the 30000 steps should land on `dust`; a count of 100 or less would mean the
    // mix of rolls no longer exercises the compaction.
    EXPECT_GT(dusts, 100u);
}

}  // namespace
