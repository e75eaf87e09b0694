// What the key commands share: the line buffer stored with its field
// redrawn, the modified flag, the selection, and the redraws that follow a
// change of lines. All act on the current buffer.
#pragma once
#include <cstdint>

namespace kalvo::editor {

// The last column the cursor reaches: the screen's, never past the line
// buffer.
uint32_t last_column();
// Stores the line buffer; false (nothing moves then) when no room was left.
bool stored();
// Sets the modified flag and shows it.
void set_modified();
// Stores the line buffer and clears the selection, redrawing the window
// when there was one.
void clear_selection();
// The selection's addresses after a change of the lines: dropped.
void drop_selection();
bool on_last_line();
// The window, the status line and the cursor.
void redraw_window_and_fields();
// LinePosAdjust within 5..15, else 10: how many lines a goto places above.
uint32_t line_pos_adjust();

}  // namespace kalvo::editor
