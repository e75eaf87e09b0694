// The swap files: a buffer other than the current one can leave the buffer
// memory for \KALVO\TEMP\BUFF_nn.TMP (nn its index 00..39), which holds its
// text byte for byte, end mark included, and come back when it is selected.
#pragma once
#include <cstdint>

namespace kalvo::editor {

// "\KALVO\TEMP\BUFF_nn.TMP" and its NUL.
constexpr uint32_t temp_name_size = 24;
void temp_file_name(int k, char (&name)[temp_name_size]);

// Swaps buffer k (not the current one) out: a modified buffer is saved to
// its file first (a buffer without a name asks for one). False, the buffer
// staying where it is, when that save fails or is escaped, or the temp file
// cannot be written (no message of its own).
bool swap_out(int k);

// Reads the current buffer's text back from its temp file, which is then
// deleted. False when no room can be made or the file cannot be read (its
// DOS error is shown): the buffer stays swapped out.
bool swap_in();

}  // namespace kalvo::editor
