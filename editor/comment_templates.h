// The two comment templates: the file header (Ctrl+Y), put at the start of
// the text, and the word header (Ctrl+Z), put in front of the current
// line. Each has an 80-column form, used when the screen is 80 columns
// wide, and a 132-column form for any other width. Every line but the
// file header's last two is framed by "\" in its first and last column.
#pragma once
#include <cstdint>

namespace kalvo::editor {

constexpr int file_header_lines = 11;
constexpr int word_header_lines = 8;
// The word header's lines: 79 or 130 characters, the lengths by which
// `update` knows its Word lines.
constexpr uint32_t word_header_narrow = 79, word_header_wide = 130;
// The word header's character 0xFA, shown as a small centred dot, which
// marks its Word, Stack, Callers, Calls and continuation lines.
constexpr char header_dot = char(0xFA);
// Where the name goes on the Word line, the cursor after Ctrl+Z.
constexpr uint32_t word_name_column = 16;

// Writes line k (0..7) of the word header, 80-column form or (wide) the
// 132-column one, into out (at least 130 bytes; no CR LF, no NUL) and
// returns its length. Lines 5 and 6 are the Callers and Calls lines, line
// 4 the blank dotted line that continues them.
uint32_t word_header_line(int k, bool wide, char* out);

void cmd_file_header(uint32_t);
void cmd_word_header(uint32_t);

}  // namespace kalvo::editor
