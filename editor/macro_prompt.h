// Macro learn (Ctrl+C): the prompt for the letter of a macro.
#pragma once
#include <cstdint>

namespace kalvo::editor {

void cmd_macro_learn(uint32_t);

}  // namespace kalvo::editor
