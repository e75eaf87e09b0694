// Find (Ctrl+F) and last find (Ctrl+A): the pattern and its switches.
#pragma once
#include <cstdint>

namespace kalvo::editor {

void cmd_find(uint32_t);
void cmd_last_find(uint32_t);

}  // namespace kalvo::editor
