/*
 * Keeps two arrays of record numbers, sorted by different keys, over one set of records. Records
 * stay in place and keep their numbers; only the arrays are shifted. find gives the position at
 * which insert_at and take_out work, and sys.CrossRefUsed is the length of both arrays, so it
 * changes only after both have been shifted. install_cross_reference_index empties the index and
 * registers the functions that record and forget references.
 */
#include "tools/cross_reference.h"

#include <cstring>

#include "compiler/codegen.h"
#include "dictionary/dictionary.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

constexpr uint32_t none = 0xFFFFFFFF;
const char area_name[] = "Words cross references";

// Which record field a search compares first.
enum class Key { caller, called };

uint32_t* index_base(Key key) {
    return reinterpret_cast<uint32_t*>(uintptr_t(key == Key::caller ? sys.CrossRefIndex1 : sys.CrossRefIndex2));
}

// -1, 0 or 1 as the record compares with (first, second), unsigned.
int compare(const CrossRefRecord& r, Key key, uint32_t first, uint32_t second) {
    uint32_t a = key == Key::caller ? r.caller : r.called;
    uint32_t b = key == Key::caller ? r.called : r.caller;
    if (a != first) return a < first ? -1 : 1;
    if (b != second) return b < second ? -1 : 1;
    return 0;
}

// Entries before lo are smaller, those from hi on are not. With keys 10, 20, 30 and 25 sought, lo
// goes to 2, then hi to 2: the result is 2, not found. The result can equal sys.CrossRefUsed,
// hence the range test before the last comparison.
uint32_t find(Key key, uint32_t first, uint32_t second, bool& found) {
    const uint32_t* index = index_base(key);
    uint32_t lo = 0, hi = sys.CrossRefUsed;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (compare(cross_reference_record(index[mid]), key, first, second) < 0) lo = mid + 1;
        else hi = mid;
    }
    found = lo < sys.CrossRefUsed && compare(cross_reference_record(index[lo]), key, first, second) == 0;
    return lo;
}

// Needs sys.CrossRefUsed still at the old length: with 3 entries, position 1 moves 2 of them up.
void insert_at(Key key, uint32_t position, uint32_t record) {
    uint32_t* index = index_base(key);
    std::memmove(index + position + 1, index + position, (sys.CrossRefUsed - position) * sizeof(uint32_t));
    index[position] = record;
}

void take_out(Key key, uint32_t position) {
    uint32_t* index = index_base(key);
    std::memmove(index + position, index + position + 1, (sys.CrossRefUsed - position - 1) * sizeof(uint32_t));
}

// Freed numbers are reused before new ones. The limit is not tested here; the caller must have
// done so.
uint32_t take_record() {
    if (sys.CrossRefFirstFree == none) return sys.CrossRefAllocated++;
    uint32_t n = sys.CrossRefFirstFree;
    sys.CrossRefFirstFree = cross_reference_record(n).caller;
    return n;
}

void free_record(uint32_t n) {
    cross_reference_record(n) = {sys.CrossRefFirstFree, none, free_record_count};
    sys.CrossRefFirstFree = n;
}

// The entries of both indexes go, the record joins the free list.
void remove_at(uint32_t caller_position) {
    uint32_t n = caller_index(caller_position);
    const CrossRefRecord& r = cross_reference_record(n);
    bool found;
    // Searched while the record is intact: free_record overwrites caller and called, and r refers
    // to that same record, so freeing comes last.
    uint32_t called_position = find(Key::called, r.called, r.caller, found);
    take_out(Key::caller, caller_position);
    if (found) take_out(Key::called, called_position);
    --sys.CrossRefUsed;
    free_record(n);
}

[[noreturn]] void refuse() { raise_error_text(err_allot_failed, area_name); }

}  // namespace

bool cross_references_present() { return sys.CrossRefWords != 0; }

CrossRefRecord& cross_reference_record(uint32_t number) {
    return reinterpret_cast<CrossRefRecord*>(uintptr_t(sys.CrossRefWords))[number];
}
uint32_t& caller_index(uint32_t position) { return index_base(Key::caller)[position]; }
uint32_t& called_index(uint32_t position) { return index_base(Key::called)[position]; }

uint32_t find_by_caller(uint32_t caller, uint32_t called, bool& found) {
    return find(Key::caller, caller, called, found);
}
uint32_t find_by_called(uint32_t called, uint32_t caller, bool& found) {
    return find(Key::called, called, caller, found);
}

void add_cross_reference(uint32_t caller, uint32_t called) {
    if (!cross_references_present()) return;
    WordRecord& callee = *word_record(called);
    if (callee.Uses == 0xFFFF) refuse();
    bool found = false;
    uint32_t p = find_by_caller(caller, called, found);
    if (found) {
        CrossRefRecord& r = cross_reference_record(caller_index(p));
        // 0xFFFF marks a free record: a count never reaches it.
        if (r.count >= free_record_count - 1) refuse();
        ++r.count;
        ++callee.Uses;
        return;
    }
    // Only a new pair needs a record, so known pairs can still be counted when the area is full,
    // and new ones added while freed records remain.
    if (sys.CrossRefFirstFree == none && sys.CrossRefAllocated >= cross_reference_records_max) refuse();
    uint32_t n = take_record();
    cross_reference_record(n) = {caller, called, 1};
    insert_at(Key::caller, p, n);
    // sys.CrossRefUsed is still the old length here; raised earlier, it would make this search
    // read an entry that the called index does not hold yet.
    uint32_t q = find_by_called(called, caller, found);
    insert_at(Key::called, q, n);
    ++sys.CrossRefUsed;
    ++callee.Uses;
}

void remove_cross_reference(uint32_t caller, uint32_t called) {
    if (!cross_references_present()) return;
    bool found;
    uint32_t p = find_by_caller(caller, called, found);
    if (found) remove_at(p);
}

void remove_references_of(uint32_t caller) {
    if (!cross_references_present()) return;
    bool found;
    // No called value is below 0, so this is the position of the caller's first entry, whether or
    // not found is set.
    uint32_t p = find_by_caller(caller, 0, found);
    while (p < sys.CrossRefUsed) {
        const CrossRefRecord& r = cross_reference_record(caller_index(p));
        if (r.caller != caller) break;
        WordRecord& callee = *word_record(r.called);
        // Must come before remove_at, which sets the record's count to 0xFFFF. Uses stops at 0
        // rather than wrapping.
        callee.Uses = uint16_t(callee.Uses > r.count ? callee.Uses - r.count : 0);
        // The following entry moves down to p, so p stays.
        remove_at(p);
    }
}

void install_cross_reference_index() {
    sys.CrossRefUsed = 0;
    sys.CrossRefAllocated = 0;
    sys.CrossRefFirstFree = none;
    set_cross_reference_recorder(&add_cross_reference);
    set_forget_references(&remove_references_of);
}

}  // namespace kalvo
