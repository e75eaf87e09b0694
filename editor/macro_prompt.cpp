#include "editor/macro_prompt.h"

#include "editor/editor_pages.h"

namespace kalvo::editor {

void cmd_macro_learn(uint32_t a) { cmd_not_implemented(a); }

}  // namespace kalvo::editor
