// Whole lines put into the current buffer's text in front of one of its
// lines, as paste and the comment templates do: the gap made for them and
// what follows from them.
#pragma once
#include <cstdint>

namespace kalvo::editor {

// Makes room for n bytes and moves the text from offset (counted from the
// text's start, a line start) up by n. The address of the gap, or none when
// no room could be made ("Buffer memory full." was shown, nothing changed).
// The record's addresses past offset are the caller's to set.
uint32_t open_gap(uint32_t offset, uint32_t n);

// d whole lines now stand at line l: the line count, the line marks and the
// word source lines follow, the buffer is modified, and the selection,
// whose addresses no longer hold, is dropped.
void lines_inserted(uint32_t l, uint32_t d);

}  // namespace kalvo::editor
