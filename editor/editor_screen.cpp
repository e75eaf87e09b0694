/*
 * Turns buffer records into character cells on the screen. The drawing functions end in put_text
 * and put_cells, which write either to screen memory or through the BIOS, as the shared screen
 * record says; scrolling and cursor placement use the BIOS in both cases. read_screen_settings
 * must fill that record before anything is drawn. The window is drawn by walking the lines from
 * the buffer's top line, with the line being edited taken from the line buffer.
 * install_screen_display hooks the notices into the display table, so that changes in the buffer
 * layer reach these functions.
 */
#include "editor/editor_screen.h"

#include <cstring>

#include "console/screen_strings.h"
#include "console/video_services.h"
#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "editor/source_positions.h"
#include "editor/text_lines.h"
#include "kernel/builtin_variables.h"

namespace kalvo::editor {

EditorScreen screen;

namespace {

constexpr uint32_t text_screen_memory = 0xB8000;
constexpr int32_t status_row = 0;

// The labels of the status line; its values are drawn over the dots. The
// name and version stand at column 103, seen on a 132-column screen.
constexpr char status_template[] =
    " B..  Line# .....  Col# ...  Lines ....  Size ...... Mode ...  File ............"
    "                       "
    "QUILLET v0.49.a Apr-18-1996"
    "  ";
// draw_status_line sends up to line_max characters of the template, so a shorter text would be
// read past its end.
static_assert(sizeof status_template - 1 == line_max);
constexpr uint32_t title_column = 103, title_length = 27;
// Ties the title's column and length to the template: an edit that shifts the text stops the build
// instead of making editor_title return the wrong piece.
static_assert(status_template[title_column] == 'Q' && status_template[title_column + title_length - 1] == '6' &&
              status_template[title_column + title_length] == ' ');

struct StatusField {
    int32_t column;
    uint32_t width;
};
// Each column is where the field's dots begin in the template, so the two must be changed
// together.
constexpr StatusField modified_field{0, 1}, buffer_field{2, 2}, line_field{12, 5}, column_field{24, 3},
    lines_field{35, 4}, size_field{46, 6}, mode_field{58, 3}, file_field{68, short_name_max};

int32_t message_row() { return screen.height - 1; }

// A cell is two bytes, the character low and the attribute high. On 80 columns (2, 1) is cell 82,
// offset 164, address 0xB80A4.
uint16_t* cell_address(int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t*>(uintptr_t(text_screen_memory + uint32_t(y * screen.width + x) * 2));
}

uint8_t colour(BuiltinVariable v) { return uint8_t(variable_cell(v)); }

// The value left-aligned in its field, blank-padded; a longer number takes
// more columns.
void draw_number(StatusField f, uint32_t value) { put_number(f.column, status_row, value, f.width, screen.status_infos); }

// The width may be at most short_name_max, which sizes the array. The padding wipes the rest of a
// longer text shown before.
void draw_field_text(StatusField f, const char* text) {
    char out[short_name_max + 1];
    uint32_t n = uint32_t(strnlen(text, f.width));
    std::memcpy(out, text, n);
    std::memset(out + n, ' ', f.width - n);
    put_text(f.column, status_row, out, f.width, screen.status_infos);
}

// The row of a line: -1 when the line is not in the window.
int32_t row_of(const BufferRecord& b, uint32_t line_number) {
    if (line_number < b.top_line_number) return -1;
    uint32_t row = line_number - b.top_line_number + 1;
    return row <= uint32_t(last_text_row()) ? int32_t(row) : -1;
}

// The end is exclusive: the line at selection_end is not selected.
bool selected(const BufferRecord& b, uint32_t line) {
    return b.selection_start != none && line >= b.selection_start && line < b.selection_end;
}

// Covers the full width, text first and then blanks in the same colour, so the row needs no
// clearing and a selected line is coloured to the edge.
void draw_row_chars(int32_t y, const char* chars, uint32_t length, uint8_t attr) {
    uint32_t w = uint32_t(screen.width);
    if (length > w) length = w;
    put_text(0, y, chars, length, attr);
    if (length < w) put_cells(int32_t(length), y, ' ', w - length, attr);
}

// Room for one saved table: a second install without restore_display between would save this
// screen's own notices here.
EditorDisplay previous_display;

void notice_size() { draw_size_field(); }
void notice_line_count() { draw_line_count_field(); }
void notice_file_name() { draw_status_line(editor_state.current); }
void notice_modified() { draw_modified_field(); }
void notice_memory_full() {
    draw_status_line(editor_state.current);
    draw_current_row();
    place_cursor();
}
void notice_show_buffer(int k) {
    draw_status_line(k);
    draw_window(k);
    // place_cursor works from the current buffer's record, so the cursor is left alone while
    // another buffer is shown.
    if (k == editor_state.current) place_cursor();
}
void notice_file_reloaded() { refresh_word_references(editor_state.current); }

}  // namespace

// The values are copies: a colour variable changed later has no effect until this runs again.
void read_screen_settings() {
    screen.width = bios_columns();
    // The BIOS counts rows from 0, so a last row of 24 means 25 rows.
    screen.height = bios_last_row() + 1;
    screen.status_labels = colour(var_C_StatusLabels);
    screen.status_infos = colour(var_C_StatusInfos);
    screen.normal_text = colour(var_C_NormalText);
    screen.selected_text = colour(var_C_SelectedText);
    screen.norm_help = colour(var_C_NormHelp);
    screen.alt_help = colour(var_C_AltHelp);
    screen.keys_help = colour(var_C_KeysHelp);
    screen.direct_video = switch_on(var_DirectVideo);
}

// Writes no NUL. out must hold the larger of width and 10 characters, the longest 32-bit number.
uint32_t left_aligned_number(uint32_t value, uint32_t width, char* out) {
    char digits[12];
    uint32_t d = 0, n = 0;
    // Digits come out lowest first and are turned round below: 1234 is collected as "4321" and,
    // with width 5, written as "1234 ". Testing at the end gives 0 its one digit.
    do digits[d++] = char('0' + value % 10), value /= 10;
    while (value);
    while (d) out[n++] = digits[--d];
    while (n < width) out[n++] = ' ';
    return n;
}

void put_number(int32_t x, int32_t y, uint32_t value, uint32_t width, uint8_t attr) {
    char out[16];
    // The limit of 12 keeps the padding inside out.
    put_text(x, y, out, left_aligned_number(value, width < 12 ? width : 12, out), attr);
}

void put_text(int32_t x, int32_t y, const char* text, uint32_t count, uint8_t attr) {
    // Cut at the row's end as the screen memory is: the BIOS would go on
    // into the next row, and from the last row scroll the screen.
    if (x >= screen.width) return;
    // The return above keeps this difference positive; a negative one would become a huge count in
    // the cast. At x = 70 on 80 columns, 20 characters are cut to 10.
    if (count > uint32_t(screen.width - x)) count = uint32_t(screen.width - x);
    if (count == 0) return;
    if (screen.direct_video) {
        uint16_t* cell = cell_address(x, y);
        for (uint32_t i = 0; i < count && x + int32_t(i) < screen.width; ++i)
            cell[i] = uint16_t(attr << 8 | uint8_t(text[i]));
        return;
    }
    // The BIOS writes a string as it would type it: a character in the last
    // row's last cell would scroll the screen. That one is put as a cell.
    if (y == screen.height - 1 && x + int32_t(count) == screen.width) {
        put_cells(screen.width - 1, y, uint8_t(text[count - 1]), 1, attr);
        // The cell just put is taken off the count, which leaves nothing when it was the only
        // character.
        if (--count == 0) return;
    }
    // The BIOS reads low memory: the text goes through the staging buffer,
    // which takes a NUL-terminated text of at most 132 characters.
    char copy[line_max + 1];
    // Keeps the text and its NUL inside copy.
    if (count > line_max) count = line_max;
    std::memcpy(copy, text, count);
    copy[count] = 0;
    write_characters(staged_text(uint32_t(uintptr_t(copy))), count, attr, x, y, false);
}

// Through the BIOS the count is passed on uncut, so callers must keep x + count within the row.
void put_cells(int32_t x, int32_t y, uint8_t ch, uint32_t count, uint8_t attr) {
    if (count == 0) return;
    if (screen.direct_video) {
        uint16_t* cell = cell_address(x, y);
        for (uint32_t i = 0; i < count && x + int32_t(i) < screen.width; ++i) cell[i] = uint16_t(attr << 8 | ch);
        return;
    }
    // bios_write_cells takes no position, so the cursor is moved to the cells and then put back
    // for the user.
    ScreenXY kept = bios_cursor();
    bios_set_cursor(x, y);
    bios_write_cells(ch, attr, int32_t(count));
    bios_set_cursor(kept.x, kept.y);
}

void clear_row(int32_t y, uint8_t attr) { put_cells(0, y, ' ', uint32_t(screen.width), attr); }

void clear_screen(uint8_t attr) {
    for (int32_t y = 0; y < screen.height; ++y) clear_row(y, attr);
}

// The result points into the static template and has no NUL at its end, so callers must use
// length.
const char* editor_title(uint32_t& length) {
    length = title_length;
    return status_template + title_column;
}

void draw_status_line(int k) {
    const BufferRecord& b = buffer(k);
    uint32_t w = uint32_t(screen.width) < line_max ? uint32_t(screen.width) : line_max;
    // The labels go first, since they would cover the values with dots. On 80 columns the cut
    // drops the title.
    put_text(0, status_row, status_template, w, screen.status_labels);
    if (uint32_t(screen.width) > line_max)
        put_cells(int32_t(line_max), status_row, ' ', uint32_t(screen.width) - line_max, screen.status_labels);
    draw_field_text(modified_field, b.modified == flag_on ? "*" : " ");
    draw_number(buffer_field, uint32_t(k + 1));
    // Line, column and buffer numbers are kept from 0 and shown from 1.
    draw_number(line_field, b.line_number + 1);
    draw_number(column_field, b.column + 1);
    draw_number(lines_field, b.line_count);
    draw_number(size_field, b.size);
    draw_field_text(mode_field, editor_state.insert_mode ? "INS" : "OVR");
    draw_field_text(file_field, b.short_name);
}

// The single-field functions read the current buffer and write only the value, so draw_status_line
// must have put the labels there before.
void draw_modified_field() { draw_field_text(modified_field, current_buffer().modified == flag_on ? "*" : " "); }
void draw_line_field() { draw_number(line_field, current_buffer().line_number + 1); }
void draw_column_field() { draw_number(column_field, current_buffer().column + 1); }
void draw_line_count_field() { draw_number(lines_field, current_buffer().line_count); }
void draw_size_field() { draw_number(size_field, current_buffer().size); }
void draw_mode_field() { draw_field_text(mode_field, editor_state.insert_mode ? "INS" : "OVR"); }
void clear_message_row() { clear_row(message_row(), screen.status_labels); }

void draw_text_row(int k, int32_t y, uint32_t line) {
    const BufferRecord& b = buffer(k);
    // Checked before at(line) is used: a buffer without the resident flag gets blank rows.
    if (line == none || b.resident != flag_on) {
        draw_row_chars(y, "", 0, screen.normal_text);
        return;
    }
    uint8_t attr = selected(b, line) ? screen.selected_text : screen.normal_text;
    // The line being edited is shown from the line buffer, as its stored text may be behind. The
    // same address in a buffer that is not current is drawn from its stored text.
    if (k == editor_state.current && line == b.current_line) {
        draw_row_chars(y, editor_state.line_buffer, line_max, attr);
        return;
    }
    draw_row_chars(y, reinterpret_cast<const char*>(at(line)), line_length(line), attr);
}

void draw_current_row() {
    const BufferRecord& b = current_buffer();
    int32_t y = row_of(b, b.line_number);
    // row_of gives -1 when the line is outside the window, and nothing is drawn then.
    if (y > 0) draw_text_row(editor_state.current, y, b.current_line);
}

void draw_window(int k) {
    const BufferRecord& b = buffer(k);
    uint32_t line = b.resident == flag_on ? b.top_line : none;
    for (int32_t y = 1; y <= last_text_row(); ++y) {
        draw_text_row(k, y, line);
        // next_line moves line on and fails after the last one; none then blanks the remaining
        // rows. Three lines on a 25-row screen fill rows 1 to 3 and leave 4 to 23 blank.
        if (line != none && !next_line(line)) line = none;
    }
}

void scroll_window(bool up) {
    // Rows 1 to last_text_row only, so the status line and message row stay put. The caller draws
    // the line that belongs in the freed row.
    bios_scroll(up, 1, screen.normal_text, 1, 0, last_text_row(), screen.width - 1);
}

void place_cursor() {
    const BufferRecord& b = current_buffer();
    int32_t y = row_of(b, b.line_number);
    // A current line outside the window puts the cursor on row 1, never on the status line.
    bios_set_cursor(int32_t(b.column), y > 0 ? y : 1);
}

void draw_editor_screen() {
    draw_status_line(editor_state.current);
    clear_message_row();
    draw_window(editor_state.current);
    place_cursor();
}

void install_screen_display() {
    // Saved before the table is replaced, or restore_display would have nothing to bring back.
    previous_display = display;
    // The order must be that of EditorDisplay's fields: most of them share one function type, so
    // two swapped notices would still compile.
    display = EditorDisplay{notice_size,        notice_line_count,  notice_file_name, notice_modified,
                            notice_memory_full, notice_show_buffer, notice_file_reloaded};
}

// Call it only after install_screen_display: before that the saved table holds null pointers.
void restore_display() { display = previous_display; }

}  // namespace kalvo::editor
