// A session of the editor: entry (the video mode kept, the screen settings
// read, the screen drawn), the main loop over the key codes, and the exit
// that gives the interpreter its screen back.
#pragma once
#include <cstdint>

namespace kalvo::editor {

// Entry: the editor-active flag, VideoMode set when it asks for a mode, the
// screen drawn, and the cursor on the current buffer's line and column.
void editor_enter();
// One key of the main loop: its command, or an ordinary key.
void editor_key(uint16_t code);
// Whether a command asked to leave (and with which exit code).
uint8_t editor_exit_code();
// Exit: the video mode found at entry set again (which clears the screen)
// and the editor-active flag cleared.
void editor_leave();

// Makes buffer k current with its cursor at line and column (from 0), as the
// error path does before ed: the editor then opens there.
void edit_at(int k, uint32_t line, uint32_t column);

// The whole session; true when it was left with Save-Quit-Load.
bool run_editor();

}  // namespace kalvo::editor
