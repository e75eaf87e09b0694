// The cross-reference index of the development edition: for every pair of
// user words (caller, called) where the caller's definition refers to the
// called word, one 10-byte record with the number of references, and two
// indexes of record numbers kept sorted, one by (caller, called), one by
// (called, caller), both searched by halving.
//
// The records live in a fixed area of 5000 (sys.CrossRefWords); the two
// indexes in sys.CrossRefIndex1 (by caller) and sys.CrossRefIndex2 (by
// called). Freed records form a LIFO list through their caller field and
// show -1 and 0xFFFF in the other two. The called word's Uses is the sum of
// the counts naming it. With no area (a turnkey start) nothing is recorded.
#pragma once
#include <cstdint>

namespace kalvo {

#pragma pack(push, 1)
struct CrossRefRecord {
    uint32_t caller;  // in a free record: the next free record, -1 for none
    uint32_t called;  // -1 in a free record
    uint16_t count;   // 0xFFFF in a free record
};
#pragma pack(pop)
static_assert(sizeof(CrossRefRecord) == 10);

constexpr uint32_t cross_reference_records_max = 5000;
constexpr uint16_t free_record_count = 0xFFFF;

// Start-up: an empty index, the recorder of the compiler and the forget
// hook installed.
void install_cross_reference_index();

// Whether the areas exist (the development edition without the turnkey
// flag).
bool cross_references_present();

// Adds one reference. A 5001st record, or a count or Uses that would pass
// 0xFFFF, is refused with error 43 naming "Words cross references", before
// anything changes.
void add_cross_reference(uint32_t caller, uint32_t called);
// Takes the pair's record away whatever its count; the called word's Uses
// is the caller's business (remove_references_of does both).
void remove_cross_reference(uint32_t caller, uint32_t called);
// Every reference of caller: each called word's Uses falls by its count.
void remove_references_of(uint32_t caller);

// The searches by halving: the position of the equal entry (found), or of
// the first greater one.
uint32_t find_by_caller(uint32_t caller, uint32_t called, bool& found);
uint32_t find_by_called(uint32_t called, uint32_t caller, bool& found);

CrossRefRecord& cross_reference_record(uint32_t number);
uint32_t& caller_index(uint32_t position);
uint32_t& called_index(uint32_t position);

}  // namespace kalvo
