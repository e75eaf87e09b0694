// The console line editor with which the interpreter reads each line: it
// edits one line in place on the screen, from where the cursor stands, in
// overwrite mode, with the cursor, word-jump, Insert, Delete and Backspace
// keys. Keys come from the key FIFO without yielding; the echo goes through
// the BIOS teletype. Two keys act on the whole console: Alt+1 .. Alt+8 at
// the start of the line show another text page, Alt+A ends the program.
#pragma once
#include <cstdint>

namespace kalvo {

// Edits a line of at most max_length characters into buffer, which must
// hold max_length + 2 bytes, and returns at Enter with the line's characters
// followed by two zero bytes and the cursor just after the line. The
// buffer's old contents are not cleared first. The editor's state is fixed
// storage: one line at a time.
void _readline(char* buffer, uint8_t max_length);

}  // namespace kalvo
