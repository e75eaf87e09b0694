// The buffer memory: initialisation, growth of the current buffer (with the
// swap-out of other buffers when the memory runs short) and the release of
// a buffer's memory. Every move of a text adjusts the addresses that point
// into it (text, top line, current line, selection), so the records stay
// true whatever moves.
#pragma once
#include <cstdint>

namespace kalvo::editor {

// Clears the forty records and the buffer memory: forty empty texts of
// capacity 16, used 640, buffer 0 current, insert mode on, scrap and search
// pattern empty.
void init_editor_buffers();

// The record of buffer k as at initialisation, its text at address text.
void reset_buffer_record(int k, uint32_t text);

// Makes room for n more bytes in the current buffer: its size grows by n
// (the caller moves the text itself). When the memory is short, buffers
// other than the current one are swapped out first, lowest-numbered first;
// when no room can be made, "Buffer memory full." is shown and false
// returned with nothing changed.
bool make_room(uint32_t n);

// Gives buffer k's memory back but 16 bytes, which hold the empty text (size
// 3); the later texts move down. The rest of the record (line count, cursor,
// marks) is the caller's: a swapped-out buffer keeps it for its return.
void release_buffer_memory(int k);

}  // namespace kalvo::editor
