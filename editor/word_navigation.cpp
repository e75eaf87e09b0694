#include "editor/word_navigation.h"

#include "editor/editor_pages.h"

namespace kalvo::editor {

void cmd_word_navigation(uint32_t a) { cmd_not_implemented(a); }

}  // namespace kalvo::editor
