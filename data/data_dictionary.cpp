// Allocation, release and compaction of the Data Dict Area. Blocks are
// taken at the bottom (DataLow moves down); a released block is given back
// at once only when it is the lowest block and its record the last one, and
// otherwise marked and counted in the salvage count until dust closes the
// gap by moving the blocks below it up.
#include "data/data_dictionary.h"

#include <cstring>

#include "dictionary/dictionary.h"
#include "kernel/data_records.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

constexpr uint32_t record_size = sizeof(DataRecord);

// For each record, the address of the cache in compiled code that holds it
// (an automatic word's), 0 for none; forgotten when the record stops
// describing a block, so that a cache left behind by an error can be told
// from the record's new owner.
uint32_t cache_of_record[max_data_records];

DataRecord& record_at(uint32_t offset) { return *reinterpret_cast<DataRecord*>(uintptr_t(sys.DdirArea + offset)); }

void update_data_low() { sys.DataLow = sys.AreaTop - sys.DataUsed; }

uint32_t code_end() { return sys.CodeBase + sys.CodeHere; }

// A user record that describes a block (marked ones included).
bool is_live_user_record(uint32_t offset) {
    if (offset % record_size != 0 || offset < sys.DdirSystemUsed || offset >= sys.DdirUsed) return false;
    const DataRecord& r = record_at(offset);
    return r.NxtFreed == -1 && !(r.Flags & data_flag::reclaimed);
}

bool is_last_and_lowest(uint32_t offset) {
    return offset + record_size == sys.DdirUsed && record_at(offset).Addr == sys.DataLow;
}

// Blocks of size 0 made after a block share its lowest address; when that
// block leaves the bottom of the area they stay at the bottom, never below.
void lift_empty_blocks() {
    if (sys.DataEmptyBlocks == 0) return;
    for (uint32_t o = sys.DdirSystemUsed; o < sys.DdirUsed; o += record_size) {
        DataRecord& r = record_at(o);
        if (r.Size == 0 && r.Addr < sys.DataLow && is_live_user_record(o)) r.Addr = sys.DataLow;
    }
}

void count_empty(const DataRecord& r, int32_t step) {
    if (r.Size == 0) sys.DataEmptyBlocks += uint32_t(step);
}

void remove_last(uint32_t offset) {
    DataRecord& r = record_at(offset);
    if (r.Flags & data_flag::marked) sys.DataSalvageCount -= r.Size;
    r.Flags = uint8_t(r.Flags & ~data_flag::marked);
    count_empty(r, -1);
    cache_of_record[offset / record_size] = 0;
    sys.DataUsed -= r.Size;
    sys.DdirUsed -= record_size;
    update_data_low();
    lift_empty_blocks();
}

// Error 43 unless `size` more bytes fit above the code once `given_back`
// bytes have come back; computed wide, so no size wraps around.
void check_room(uint64_t size, uint32_t given_back) {
    int64_t start = int64_t(sys.DataLow) + given_back - int64_t(size);
    if (start < int64_t(code_end())) raise_error(err_allot_failed);
}

bool record_available() { return sys.DdirFreeList != uint32_t(-1) || sys.DdirUsed < ddir_area_size; }

uint32_t take_record() {
    if (sys.DdirFreeList != uint32_t(-1)) {
        uint32_t offset = sys.DdirFreeList;
        sys.DdirFreeList = uint32_t(record_at(offset).NxtFreed);
        return offset;
    }
    uint32_t offset = sys.DdirUsed;
    sys.DdirUsed += record_size;
    return offset;
}

uint16_t newest_word_number() {
    uint32_t newest = newest_word_of_current();
    return newest == uint32_t(-1) ? uint16_t(0xFFFF) : uint16_t(newest / sizeof(WordRecord));
}

uint8_t kind_flags(BlockKind kind) {
    switch (kind) {
        case BlockKind::automatic: return data_flag::automatic;
        case BlockKind::dynamic: return data_flag::dynamic;
        case BlockKind::plain: break;
    }
    return 0;
}

// Every check has passed: the block and its record.
Allotted make_block(uint32_t size, uint16_t word, uint8_t flags) {
    uint32_t offset = take_record();
    sys.DataUsed += size;
    update_data_low();
    DataRecord& r = record_at(offset);
    r.NxtFreed = -1;
    r.WordNb = word;
    r.Size = size;
    r.Addr = sys.DataLow;
    r.Thread = uint8_t(sys.ActiveThreadNo);
    r.Flags = flags;
    count_empty(r, 1);
    return {offset, sys.DataLow};
}

// The blocks below the released one move up by its size. A block of size 0
// made after it shares its address and moves with the blocks below.
void close_gap(uint32_t offset) {
    DataRecord& gone = record_at(offset);
    uint32_t low = sys.DataLow;
    std::memmove(reinterpret_cast<void*>(uintptr_t(low + gone.Size)), reinterpret_cast<void*>(uintptr_t(low)),
                 gone.Addr - low);
    for (uint32_t o = sys.DdirSystemUsed; o < sys.DdirUsed; o += record_size) {
        DataRecord& r = record_at(o);
        if (o == offset || !is_live_user_record(o)) continue;
        if (r.Addr < gone.Addr || (r.Addr == gone.Addr && r.Size == 0)) r.Addr += gone.Size;
    }
}

void reclaim_record(uint32_t offset) {
    if (is_last_and_lowest(offset)) {
        remove_last(offset);
        return;
    }
    DataRecord& r = record_at(offset);
    if (r.Size != 0) close_gap(offset);
    r.NxtFreed = int32_t(sys.DdirFreeList);
    sys.DdirFreeList = offset;
    sys.DataSalvageCount -= r.Size;
    r.Flags = uint8_t((r.Flags & ~data_flag::marked) | data_flag::reclaimed);
    count_empty(r, -1);
    cache_of_record[offset / record_size] = 0;
    sys.DataUsed -= r.Size;
    update_data_low();
}

// UnAllot for every live user record that `pick` chooses, last first.
template <class Pick>
void release_where(Pick pick) {
    for (uint32_t o = sys.DdirUsed; o > sys.DdirSystemUsed;) {
        o -= record_size;
        if (is_live_user_record(o) && pick(record_at(o))) unallot(o);
    }
}

}  // namespace

Allotted allot_record(uint32_t size, BlockKind kind) {
    check_room(size, 0);
    if (!record_available()) raise_error(err_data_table_full);
    return make_block(size, newest_word_number(), kind_flags(kind));
}

Allotted reallot_record(uint32_t record, uint32_t size) {
    // A record that no longer describes a block gives only its word and kind.
    bool inside = record % record_size == 0 && record < ddir_area_size;
    uint16_t word = inside ? record_at(record).WordNb : newest_word_number();
    uint8_t flags = inside ? uint8_t(record_at(record).Flags & (data_flag::automatic | data_flag::dynamic)) : 0;
    const DataRecord& old = record_at(inside ? record : 0);
    // The checks see the state after the release, and come before it: a
    // failed re-allot leaves the old block where it was.
    bool live = is_live_user_record(record);
    bool at_once = live && is_last_and_lowest(record);
    check_room(size, at_once ? old.Size : 0);
    if (!at_once && !record_available()) raise_error(err_data_table_full);
    if (live) unallot(record);
    return make_block(size, word, flags);
}

Allotted move_record(uint32_t record, uint32_t size) {
    DataRecord& r = record_at(record);
    bool at_once = is_last_and_lowest(record);
    bool leaves = !at_once && r.Size != 0;  // an empty block leaves nothing behind
    check_room(size, at_once ? r.Size : 0);
    if (leaves && !record_available()) raise_error(err_data_table_full);
    count_empty(r, -1);
    if (at_once) {
        sys.DataUsed -= r.Size;
        update_data_low();
        lift_empty_blocks();
    } else if (leaves) {
        record_at(take_record()) = {-1, r.WordNb, r.Size, r.Addr, r.Thread, data_flag::marked};
        sys.DataSalvageCount += r.Size;
    }
    sys.DataUsed += size;
    update_data_low();
    r.Size = size;
    r.Addr = sys.DataLow;
    r.Thread = uint8_t(sys.ActiveThreadNo);
    r.Flags = uint8_t(r.Flags & (data_flag::automatic | data_flag::dynamic));
    count_empty(r, 1);
    return {record, r.Addr};
}

Allotted grow_record(uint32_t record, uint32_t added) {
    DataRecord& r = record_at(record);
    uint32_t from = r.Addr, old_size = r.Size;
    bool at_bottom = from == sys.DataLow;
    bool lowest = at_bottom || old_size == 0;  // an empty block leaves nothing behind
    check_room(uint64_t(added) + (lowest ? 0 : old_size), 0);
    if (!lowest) {
        if (!record_available()) raise_error(err_data_table_full);
        uint32_t left = take_record();
        record_at(left) = {-1, r.WordNb, old_size, from, r.Thread, data_flag::marked};
        sys.DataSalvageCount += old_size;
        sys.DataUsed += old_size;
    }
    sys.DataUsed += added;
    update_data_low();
    std::memmove(reinterpret_cast<void*>(uintptr_t(sys.DataLow)), reinterpret_cast<void*>(uintptr_t(from)), old_size);
    count_empty(r, -1);
    r.Addr = sys.DataLow;
    r.Size = old_size + added;
    count_empty(r, 1);
    // Blocks of size 0 made after it stay below it.
    if (at_bottom && sys.DataEmptyBlocks != 0)
        for (uint32_t o = sys.DdirSystemUsed; o < sys.DdirUsed; o += record_size)
            if (o != record && is_live_user_record(o) && record_at(o).Size == 0 && record_at(o).Addr == from)
                record_at(o).Addr = sys.DataLow;
    return {record, r.Addr + old_size};
}

void unallot(uint32_t record) {
    if (!is_live_user_record(record)) return;
    if (is_last_and_lowest(record)) {
        remove_last(record);
        return;
    }
    DataRecord& r = record_at(record);
    if (r.Flags & data_flag::marked) return;
    sys.DataSalvageCount += r.Size;
    r.Flags |= data_flag::marked;
    // Nothing to move for an empty block, and the salvage count would not
    // bring dust to it: its record goes back at once.
    if (r.Size == 0) reclaim_record(record);
}

void dust() {
    if (sys.DataSalvageCount == 0) return;
    for (uint32_t o = sys.DdirUsed; o > sys.DdirSystemUsed;) {
        o -= record_size;
        if (o < sys.DdirUsed && is_live_user_record(o) && (record_at(o).Flags & data_flag::marked))
            reclaim_record(o);
    }
}

void release_word_data(uint32_t word_offset) {
    auto number = uint16_t(word_offset / sizeof(WordRecord));
    release_where([number](const DataRecord& r) { return r.WordNb == number; });
}

void release_automatic_data() {
    release_where([](const DataRecord& r) { return (r.Flags & data_flag::automatic) != 0; });
}

void release_thread_data(uint32_t thread) {
    release_where([thread](const DataRecord& r) { return (r.Flags & data_flag::automatic) && r.Thread == thread; });
}

bool is_live_record(uint32_t record) { return is_live_user_record(record); }

void set_record_cache(uint32_t record, uint32_t cache) { cache_of_record[record / record_size] = cache; }

bool record_held_by(uint32_t record, uint32_t cache) {
    return is_live_user_record(record) && cache_of_record[record / record_size] == cache;
}

void forget_record_caches() {
    for (uint32_t& c : cache_of_record) c = 0;
}

uint32_t salvage_count() { return sys.DataSalvageCount; }

}  // namespace kalvo
