// The console line reader with which the interpreter reads a line until the
// full line editor takes its place: keys come from the key FIFO, characters
// are echoed through the BIOS teletype, Backspace deletes the last one and
// Enter ends the line (not echoed: the interpreter prints what follows).
#pragma once
#include <cstdint>

namespace kalvo {

// Reads at most max_chars characters into buffer, which must hold
// max_chars + 1 bytes; the line is NUL-terminated. Returns its length.
uint32_t read_console_line(char* buffer, uint32_t max_chars);

}  // namespace kalvo
