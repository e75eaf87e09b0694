// The editor's dialogs on the status line (row 0), through the video BIOS
// and keys from the driver's FIFO: a message by code, a yes/no question,
// and a line of input for a file name or a line number.
#pragma once
#include <cstdint>

namespace kalvo::editor {

void status_show_message(uint32_t code);
bool status_ask_yes_no(const char* question);
bool status_read_input(const char* prompt, uint32_t max, char* out);

}  // namespace kalvo::editor
