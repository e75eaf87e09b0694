#include "editor/scrap_commands.h"

#include "editor/editor_pages.h"

namespace kalvo::editor {

void cmd_copy_selection(uint32_t a) { cmd_not_implemented(a); }
void cmd_paste(uint32_t a) { cmd_not_implemented(a); }
void cmd_copy_line(uint32_t a) { cmd_not_implemented(a); }
void cmd_cut_line(uint32_t a) { cmd_not_implemented(a); }

}  // namespace kalvo::editor
