// Writing buffers to their files. A text is written line by line, each line
// followed by CR LF and the end mark left out, through the 16 KB staging
// buffer (EditorWork2); with ?UseTab on, runs of blanks that reach a tab
// stop become TABs, nothing from a line's first double quote on.
//
// A file is never emptied before its new text is safe: the text goes into a
// new file beside it (BUFF_nnX.$$$ in the same directory), and only when
// that file is complete and closed does it take the old file's place.
#pragma once
#include <cstdint>

namespace kalvo::editor {

enum class SaveResult { saved, failed, escaped };

// The TAB rule on one line of length characters; the bytes written into out
// (at most length).
uint32_t tabbed_line(const uint8_t* line, uint32_t length, uint8_t* out);

// Saves buffer k to its file (a buffer without one asks for a name, as save
// as does). The modified flag is cleared only when the file is complete.
bool save_buffer(int k);
// Asks "Save in which file ? " for buffer k, confirms replacing a file that
// exists, takes the name and saves.
SaveResult save_as(int k);
// Saves every modified buffer; an unnamed one is shown and asked for a name.
// False only when such a prompt was escaped.
bool save_all();

// Ctrl+T: forgets the current buffer's text and file (after a confirmation
// when it is modified).
void abort_buffer();
// Stores the line buffer and makes buffer k current, reading it back from
// its temp file when it was swapped out. False when it stays swapped out (no
// room for it, or its file unreadable), and when the line could not be
// stored (no room): the current buffer stays then, its line unchanged.
bool select_buffer(int k);

}  // namespace kalvo::editor
