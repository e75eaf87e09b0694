// Automatic words: a defining word used inside a colon definition makes a
// word known only there, whose block the definition allots each time it
// reaches the site and gives back at its end.
//
// At the site: a call of the defining word's build part and the record
// cache, -1 while the site holds no block. A reference: a call of
// rt_AutoVar, the offset from its dword to the cache, and a call of the
// run-time part. The epilogue: a call of rt_FreeAutolVar, the count of the
// definition's sites and, from the last to the first, the offset from each
// dword to its cache.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

// "Max nb of automatic variables".
constexpr uint32_t automatic_words_max = 24;
// A record cache that holds no block.
constexpr uint32_t no_block = 0xFFFFFFFF;

// rt_LocalBuild>: the site of an automatic word named by the next token,
// made by the defining word with that record.
void local_build(uint32_t defining_word);

// A token of the open definition found in the table: its reference is
// compiled.
bool compile_automatic_reference(const char* token);

// The epilogue's release, when the table is not empty; then the table is
// emptied. Says whether it compiled anything.
bool compile_automatic_release();

// rt_AutoVar ( -- addr ): the block's current address, read through the
// record in the cache that the dword after its call names; returns past
// that dword. Error 7 when the cache holds no block.
void gen_rt_auto_var(SystemAsm& a);

// The sites that hold a block, by its record. An error and quit release
// every automatic block; the caches of those sites then read "no block"
// again, so that a site that runs later allots afresh instead of
// re-allotting a record that another block may own by then.
void note_held_site(uint32_t cache);
void drop_held_site(uint32_t record);
void empty_held_sites();

// The table emptied (quit, and an abandoned definition).
void automatic_words_reset();

// Entries in use (for the tests and the limits report).
uint32_t automatic_word_count();

}  // namespace kalvo
