#include "editor/search_commands.h"

#include "editor/editor_pages.h"

namespace kalvo::editor {

void cmd_find(uint32_t a) { cmd_not_implemented(a); }
void cmd_last_find(uint32_t a) { cmd_not_implemented(a); }

}  // namespace kalvo::editor
