// Walking the lines of a text and the line buffer between them. Addresses
// are those of the buffer memory; a line runs from its first character to
// its CR, and the end mark stands after the last line's CR LF.
#pragma once
#include <cstdint>

namespace kalvo::editor {

// The characters of the line at address line, up to its CR (0 at the end
// mark).
uint32_t line_length(uint32_t line);

// From anywhere in a line to the start of the next one; false (line
// unchanged) on the last line.
bool next_line(uint32_t& line);
// From a line start to the start of the previous line; false when the
// result is the first line or line already was the text start (line is the
// text start then).
bool previous_line(uint32_t& line, uint32_t text_start);

// The line buffer's length: the column after its last non-blank.
uint32_t line_buffer_length();
// Copies the current buffer's current line into the line buffer, padded
// with blanks.
void load_line();
// Writes the line buffer back over the current line, the rest of the text
// moving as it needs; false when no room could be made (the text is then
// unchanged). Nothing happens for a buffer whose text is swapped out.
bool store_line();

}  // namespace kalvo::editor
