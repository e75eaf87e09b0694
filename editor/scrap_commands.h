// The scrap: copying the selection or the current line into it, cutting
// the line, pasting it above the current line.
#pragma once
#include <cstdint>

namespace kalvo::editor {

void cmd_copy_selection(uint32_t);
void cmd_paste(uint32_t);
void cmd_copy_line(uint32_t);
void cmd_cut_line(uint32_t);

}  // namespace kalvo::editor
