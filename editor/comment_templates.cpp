#include "editor/comment_templates.h"

#include "editor/editor_pages.h"

namespace kalvo::editor {

void cmd_file_header(uint32_t a) { cmd_not_implemented(a); }
void cmd_word_header(uint32_t a) { cmd_not_implemented(a); }

}  // namespace kalvo::editor
