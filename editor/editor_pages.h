// The editor's pages over the whole screen or its status line: the
// not-implemented message, the buffer list (Ctrl+E) and the help page
// (keypad 5). Each waits for its keys and gives the editor screen back.
#pragma once
#include <cstdint>

namespace kalvo::editor {

void cmd_not_implemented(uint32_t);
void cmd_buffer_list(uint32_t);
void cmd_help_page(uint32_t);

// The help page's 23 rows as shown: row r's characters and attributes.
constexpr int help_rows = 23, help_columns = 80;
void help_row(int r, char (&chars)[help_columns], uint8_t (&attrs)[help_columns]);

}  // namespace kalvo::editor
