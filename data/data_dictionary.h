// The data dictionary's operations on blocks and their records: every block
// of the Data Dict Area is described by a 16-byte record of the Data
// Directory Area (kernel/data_records.h), and code reaches a block only
// through its record, so that blocks can be released in any order and
// `dust` can move the live ones.
//
// Record offsets are counted from DdirArea. Every operation that can fail
// raises its error (43 out of memory, 44 directory full) before it changes
// anything.
#pragma once
#include <cstdint>

namespace kalvo {

enum class BlockKind : uint8_t { plain, automatic, dynamic };

struct Allotted {
    uint32_t record;   // offset from DdirArea
    uint32_t address;  // the block's first byte
};

// A new block of size bytes at the bottom of the data area, owned by the
// newest word of the current vocabulary and the active thread.
Allotted allot_record(uint32_t size, BlockKind kind);

// UnAllot the old record, then a block of size bytes with the old record's
// word and kind; the old contents are not copied.
Allotted reallot_record(uint32_t record, uint32_t size);

// reallot_record in the same record, for a block that code finds only
// through its record: that code reaches the new block. The record is live
// and not marked; it keeps its word and kind. The old block goes back at
// once when the record is the last and its block the lowest (the new one
// then ends where it ended), else it stays behind, marked, with a record of
// its own, for dust. The old contents are not copied; errors 43 and 44 come
// before any change, as for reallot_record.
Allotted move_record(uint32_t record, uint32_t size);

// Adds `added` bytes at the low end of the record's block: the old bytes
// move down by that much, and the address returned is the added part's,
// the top of the block. A block with others below it moves to the bottom
// of the area instead, and its old place stays behind as a released block
// with a record of its own, for dust.
Allotted grow_record(uint32_t record, uint32_t added);

// Whether the record is a user record that describes a block.
bool is_live_record(uint32_t record);

// Releases a record: at once when it is the last record and the lowest
// block, else marked for `dust`. A block of size 0 is always given back at
// once.
void unallot(uint32_t record);

// Reclaims every marked block, moving the live ones up and fixing their
// records; nothing when the salvage count is 0.
void dust();

void release_word_data(uint32_t word_offset);  // every live record of that word
void release_automatic_data();                  // every live Auto record, last first
void release_thread_data(uint32_t thread);      // the Auto records of that thread

// The cache of an automatic word (the address of the dword after the call
// of its defining word) that holds the record; a record no longer live
// forgets it, as does start-up.
void set_record_cache(uint32_t record, uint32_t cache);
bool record_held_by(uint32_t record, uint32_t cache);
void forget_record_caches();

// The salvage count: bytes of released blocks not yet reclaimed.
uint32_t salvage_count();

}  // namespace kalvo

namespace kalvo {

// dust, release-automatic-data, dust: what quit, the error routine and
// forget do before they go on.
void release_data_no_longer_needed();

// Start-up: the forget services and the last-allot record.
void install_data_dictionary();

}  // namespace kalvo
