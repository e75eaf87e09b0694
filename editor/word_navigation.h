// Word navigation (Ctrl+Enter): the list of the cross-referenced words
// of loaded files, and going to a word's line in its source file.
#pragma once
#include <cstdint>

namespace kalvo::editor {

void cmd_word_navigation(uint32_t);

}  // namespace kalvo::editor
