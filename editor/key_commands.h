// The editor's key commands: the handlers of the command key table
// (command_keys.h), each taking the argument of its entry, and what the
// main loop does with a key that is no command.
#pragma once
#include <cstdint>

namespace kalvo::editor {

using CommandHandler = void (*)(uint32_t argument);

// Cursor and window moves.
void cmd_left(uint32_t);
void cmd_right(uint32_t);
void cmd_word_left(uint32_t);
void cmd_word_right(uint32_t);
void cmd_up(uint32_t);
void cmd_down(uint32_t);
void cmd_select_down(uint32_t);
void cmd_page_up(uint32_t);
void cmd_page_down(uint32_t);
void cmd_scroll_up(uint32_t);
void cmd_scroll_down(uint32_t);
void cmd_window_top(uint32_t);
void cmd_window_bottom(uint32_t);
void cmd_home(uint32_t);
void cmd_end(uint32_t);
void cmd_text_begin(uint32_t);
void cmd_text_end(uint32_t);
void cmd_enter(uint32_t);
void cmd_goto_line(uint32_t);
void cmd_comment_field(uint32_t);
// Editing.
void cmd_tab(uint32_t);
void cmd_toggle_insert(uint32_t);
void cmd_delete(uint32_t);
void cmd_backspace(uint32_t);
void cmd_delete_to_end(uint32_t);
void cmd_delete_word(uint32_t);
void cmd_delete_line(uint32_t);
void cmd_insert_line(uint32_t);
// Files and buffers.
void cmd_load(uint32_t);
void cmd_save(uint32_t);
void cmd_save_as(uint32_t);
void cmd_save_all(uint32_t);
void cmd_abort(uint32_t);
void cmd_quit(uint32_t exit_code);
void cmd_select_buffer(uint32_t k);
void cmd_set_mark(uint32_t m);
void cmd_goto_mark(uint32_t m);

// Goto line l, column c, the window placed LinePosAdjust lines above.
void goto_line(uint32_t l, uint32_t c);

// A key that is no command: the selection goes, the buffer is modified, and
// a code 0x20..0xFF is typed.
void ordinary_key(uint16_t code);

// The exit code: 0 while editing, 0xFF leave, 2 leave and load.
extern uint8_t exit_code;
constexpr uint8_t exit_leave = 0xFF, exit_leave_and_load = 2;

}  // namespace kalvo::editor
