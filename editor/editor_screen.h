// The editor's screen: row 0 the status line, rows 1 .. H-2 the text window,
// row H-1 the message row. Everything is drawn through the video BIOS, or
// with direct video straight into the colour text memory; the cursor is
// always placed through the BIOS. Only what changed is drawn: the commands
// call the field, row and window functions that their change needs.
#pragma once
#include <cstdint>

namespace kalvo::editor {

struct EditorScreen {
    int32_t width, height;  // W columns, H rows
    // The seven colours, read from their variables at entry.
    uint8_t status_labels, status_infos, normal_text, selected_text, norm_help, alt_help, keys_help;
    bool direct_video;
};
extern EditorScreen screen;

// The last row of the text window.
inline int32_t last_text_row() { return screen.height - 2; }
inline int32_t window_rows() { return screen.height - 2; }

// W, H, the colours and ?DirectVideo.
void read_screen_settings();

// value in decimal into out, left-aligned and blank-padded to width (a
// longer number takes more); the characters written.
uint32_t left_aligned_number(uint32_t value, uint32_t width, char* out);
// A number so at (x, y).
void put_number(int32_t x, int32_t y, uint32_t value, uint32_t width, uint8_t attr);

// Writes count characters of text at (x, y) in attr; the BIOS's cursor stays.
void put_text(int32_t x, int32_t y, const char* text, uint32_t count, uint8_t attr);
// count copies of ch from (x, y) on.
void put_cells(int32_t x, int32_t y, uint8_t ch, uint32_t count, uint8_t attr);
void clear_row(int32_t y, uint8_t attr);
void clear_screen(uint8_t attr);

// The editor's name and version with its date, as the status line shows
// them from column 103: length characters.
const char* editor_title(uint32_t& length);

// The status line of buffer k, whole, and its fields one by one.
void draw_status_line(int k);
void draw_modified_field();
void draw_line_field();
void draw_column_field();
void draw_line_count_field();
void draw_size_field();
void draw_mode_field();
void clear_message_row();

// The text row y showing the line at address line of buffer k (none: blank).
void draw_text_row(int k, int32_t y, uint32_t line);
// The current buffer's current row, from the line buffer.
void draw_current_row();
// The whole window of buffer k from its top line.
void draw_window(int k);
// The window moves by one row (up: the text goes up), the freed row blank.
void scroll_window(bool up);
// Where the current buffer's cursor is: its row and column.
void place_cursor();
// Status line, message row cleared, window and cursor.
void draw_editor_screen();

// The notices of the buffer layer drawn on this screen; the previous ones
// come back with restore_display.
void install_screen_display();
void restore_display();

}  // namespace kalvo::editor
