// The two comment templates: the file header (Ctrl+Y) and the word
// header (Ctrl+Z), at 80 or 132 columns.
#pragma once
#include <cstdint>

namespace kalvo::editor {

void cmd_file_header(uint32_t);
void cmd_word_header(uint32_t);

}  // namespace kalvo::editor
