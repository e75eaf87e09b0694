// Where the words of a loaded file and the line marks are: the word
// reference table (the cross-referenced words that came from a file, in
// record order) and the adjustment of their line numbers when whole lines
// are inserted into or removed from the current buffer.
#pragma once
#include <cstdint>

namespace kalvo::editor {

constexpr uint32_t word_reference_max = 2000;

struct WordReferences {
    uint32_t count;
    uint32_t offsets[word_reference_max];  // word record offsets, ascending
    bool built;                            // since the editor was entered
};
extern WordReferences word_references;

// A word's source file against a buffer's short name, letter case aside. A
// buffer without a file holds no word's source.
bool same_file(const char* src_file, const char* short_name);

// After d whole lines were inserted (d > 0) or removed (d < 0) at line l of
// the current buffer: every line mark of the buffer and every table word of
// its file at line l or later moves by d. The table is built first when it
// was not since the editor was entered, so that no word of the file is
// missed and no record forgotten since is touched.
void adjust_source_positions(uint32_t l, int32_t d);
// The same for buffer k.
void adjust_buffer_positions(int k, uint32_t l, int32_t d);

// Empties the table and fills it from the cross-reference records in use:
// each caller and called word whose source line is known, once.
void build_word_references();
// The table as the cross-reference stands: built unless it was since the
// editor was entered.
void use_word_references();
// After a file was loaded again into buffer k: its words' lines are
// unknown until the file is compiled; the table is built again.
void refresh_word_references(int k);

}  // namespace kalvo::editor
