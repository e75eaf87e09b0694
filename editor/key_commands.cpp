/*
 * Carries out the editor's keys on the current buffer. The line under the cursor is edited in a
 * blank-padded line buffer, while the text keeps that line as it was last stored. A command that
 * moves to another line therefore stores it first and gives up when there is no room, then moves
 * the line addresses together with their numbers, calls load_line and draws. Typing and deleting
 * within a line work on the line buffer, set the modified flag and drop the selection.
 */
#include "editor/key_commands.h"

#include <cstring>

#include "console/keyboard_driver.h"
#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/command_support.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/editor_screen.h"
#include "editor/file_load.h"
#include "editor/file_save.h"
#include "editor/line_insertion.h"
#include "editor/source_positions.h"
#include "editor/text_lines.h"
#include "kernel/builtin_variables.h"

namespace kalvo::editor {

uint8_t exit_code = 0;

namespace {

constexpr uint32_t tab_width = 4;
constexpr uint32_t tab_blanks_max = 4;
// A line that holds this many characters takes no more in insert mode.
constexpr uint32_t insert_limit = 130;
constexpr uint32_t goto_prompt_max = 5;

BufferRecord& b() { return current_buffer(); }
char* line_buffer() { return editor_state.line_buffer; }

// Rows of the window above the last: the current line is at most this many
// lines below the top line.
uint32_t window_span() { return uint32_t(window_rows()) - 1; }

void column_moved() {
    draw_column_field();
    place_cursor();
}

void line_moved() {
    draw_line_field();
    draw_column_field();
    place_cursor();
}

uint32_t line_below(uint32_t line, uint32_t n) {
    while (n-- && next_line(line)) {
    }
    return line;
}

// The line after the current one becomes current (the caller stored the
// line buffer and knows there is one); below the window the window scrolls
// up one row.
void step_down() {
    BufferRecord& r = b();
    next_line(r.current_line);
    ++r.line_number;
    load_line();
    if (r.line_number - r.top_line_number > window_span()) {
        next_line(r.top_line);
        ++r.top_line_number;
        scroll_window(true);
        draw_current_row();
    }
    line_moved();
}

// The caller has stored the line buffer and made sure line_number is not 0, which would wrap here.
void step_up() {
    BufferRecord& r = b();
    previous_line(r.current_line, r.text);
    --r.line_number;
    load_line();
    if (r.line_number < r.top_line_number) {
        r.top_line = r.current_line;
        r.top_line_number = r.line_number;
        scroll_window(false);
        draw_current_row();
    }
    line_moved();
}

void end_of_line() {
    uint32_t length = line_buffer_length();
    b().column = length < last_column() ? length : last_column();
}

// The window's top line `above` lines over the current one, fewer near the
// text's start.
void place_top_line(uint32_t above) {
    BufferRecord& r = b();
    r.top_line_number = r.line_number > above ? r.line_number - above : 0;
    r.top_line = r.current_line;
    for (uint32_t i = r.top_line_number; i < r.line_number; ++i) previous_line(r.top_line, r.text);
}

// The last line current, on the window's last row when the text is longer
// than the window; the cursor at its end. The line buffer is stored.
void end_of_text() {
    BufferRecord& r = b();
    uint32_t n = r.line_number;
    while (next_line(r.current_line)) ++n;
    r.line_number = n;
    place_top_line(window_span());
    load_line();
    end_of_line();
    redraw_window_and_fields();
}

void begin_of_text() {
    BufferRecord& r = b();
    r.current_line = r.top_line = r.text;
    r.line_number = r.top_line_number = r.column = 0;
    load_line();
    redraw_window_and_fields();
}

uint32_t comment_field() {
    int32_t v = variable_cell(var_CommentField);
    return v >= 40 && v <= 72 ? uint32_t(v) : 63;
}

// Types one character at the cursor; false when insert mode refused it.
bool type_char(uint8_t c) {
    uint32_t column = b().column;
    char* lb = line_buffer();
    if (editor_state.insert_mode) {
        uint32_t length = line_buffer_length();
        // Insert mode refuses a full line instead of pushing its last character out: at 130
        // characters, at line_max, or on an 80-column screen at 79.
        if (length == insert_limit || length == uint32_t(screen.width) - 1 || length == line_max) return false;
        // From column 10 of 132, 121 bytes move to column 11 and end exactly at the buffer's last
        // byte. Overwrite mode skips this and replaces the character in place.
        std::memmove(lb + column + 1, lb + column, line_max - 1 - column);
    }
    lb[column] = char(c);
    draw_current_row();
    if (column < last_column()) ++b().column;
    column_moved();
    return true;
}

// Removes count characters at the cursor; the rest of the line moves left
// and blanks come in at its end.
void remove_chars(uint32_t count) {
    // count must not exceed line_max - column, or the length of the move wraps. Removing 3 at
    // column 10 of 132 moves 119 bytes and blanks columns 129 to 131.
    uint32_t column = b().column;
    char* lb = line_buffer();
    std::memmove(lb + column, lb + column + count, line_max - column - count);
    std::memset(lb + line_max - count, ' ', count);
}

void line_edited() {
    set_modified();
    clear_selection();
    draw_current_row();
    place_cursor();
}


}  // namespace

// The last column the cursor reaches: the screen's, never past the line
// buffer.
uint32_t last_column() {
    uint32_t w = uint32_t(screen.width);
    return (w < line_max ? w : line_max) - 1;
}

// Stores the line buffer; false (nothing moves then) when no room was left.
bool stored() {
    if (!store_line()) return false;
    draw_size_field();
    return true;
}

void set_modified() {
    if (b().modified == flag_on) return;
    b().modified = flag_on;
    draw_modified_field();
}

void clear_selection() {
    if (b().selection_start == none) return;
    store_line();
    b().selection_start = b().selection_end = none;
    draw_window(editor_state.current);
}

// The selection's addresses after a change of the lines: dropped.
void drop_selection() { b().selection_start = b().selection_end = none; }

bool on_last_line() {
    // next_line moves the address it is given, so the test works on a copy and leaves current_line
    // alone.
    uint32_t l = b().current_line;
    return !next_line(l);
}

void redraw_window_and_fields() {
    draw_window(editor_state.current);
    draw_status_line(editor_state.current);
    place_cursor();
}

uint32_t line_pos_adjust() {
    int32_t v = variable_cell(var_LinePosAdjust);
    return v >= 5 && v <= 15 ? uint32_t(v) : 10;
}

void cmd_left(uint32_t) {
    if (b().column == 0) return;
    --b().column;
    column_moved();
}

void cmd_right(uint32_t) {
    if (b().column >= last_column()) return;
    ++b().column;
    column_moved();
}

void cmd_word_left(uint32_t) {
    BufferRecord& r = b();
    if (r.column == 0) {
        // An unchanged line number means that cmd_up did not move, and the cursor then stays at
        // column 0.
        uint32_t before = r.line_number;
        cmd_up(0);
        if (r.line_number != before) cmd_end(0);
        return;
    }
    const char* lb = line_buffer();
    // Back over blanks first, then over the word: in "ab cd" column 3 goes to 2, then to 0.
    uint32_t p = r.column;
    while (p > 0 && lb[p - 1] == ' ') --p;
    while (p > 0 && lb[p - 1] != ' ') --p;
    r.column = p;
    column_moved();
}

void cmd_word_right(uint32_t) {
    BufferRecord& r = b();
    uint32_t length = line_buffer_length();
    // At or past the line's end the command acts as Enter: to the start of the next line, adding
    // an empty one after the last.
    if (r.column >= length) {
        cmd_enter(0);
        return;
    }
    const char* lb = line_buffer();
    uint32_t p = r.column;
    while (p < length && lb[p] != ' ') ++p;
    while (p < length && lb[p] == ' ') ++p;
    r.column = p < last_column() ? p : last_column();
    column_moved();
}

void cmd_up(uint32_t) {
    if (b().line_number == 0 || !stored()) return;
    step_up();
}

void cmd_down(uint32_t) {
    if (on_last_line() || !stored()) return;
    step_down();
}

void cmd_select_down(uint32_t) {
    if (!shift_state()) {
        cmd_down(0);
        return;
    }
    if (on_last_line() || !stored()) return;
    BufferRecord& r = b();
    uint32_t next = r.current_line;
    next_line(next);
    // selection_end is the start of the line after the selection. With lines at 100, 110 and 120,
    // the first press selects 100 to 110; the second finds the current line at 110 and moves the
    // end to 120.
    if (r.selection_start != none && r.current_line == r.selection_end) {
        r.selection_end = next;
        draw_current_row();
    } else {
        bool had_one = r.selection_start != none;
        r.selection_start = r.current_line;
        r.selection_end = next;
        if (had_one) draw_window(editor_state.current);
        else draw_current_row();
    }
    step_down();
}

void cmd_page_up(uint32_t) {
    BufferRecord& r = b();
    if (r.line_number == 0 || !stored()) return;
    uint32_t page = uint32_t(window_rows());
    // With less than a page above the window, the first line becomes current. Otherwise both line
    // numbers are at least a page, so the subtractions below cannot wrap.
    if (r.top_line_number < page) {
        begin_of_text();
        return;
    }
    for (uint32_t i = 0; i < page; ++i) {
        previous_line(r.top_line, r.text);
        previous_line(r.current_line, r.text);
    }
    r.top_line_number -= page;
    r.line_number -= page;
    load_line();
    redraw_window_and_fields();
}

void cmd_page_down(uint32_t) {
    BufferRecord& r = b();
    if (on_last_line() || !stored()) return;
    uint32_t page = uint32_t(window_rows()), line = r.current_line;
    for (uint32_t i = 0; i < page; ++i)
        if (!next_line(line)) {
            end_of_text();
            return;
        }
    r.current_line = line;
    // The top is not below the current line, which was just found to have a page of lines after
    // it, so this walk goes the full distance and the cursor keeps its row.
    r.top_line = line_below(r.top_line, page);
    r.top_line_number += page;
    r.line_number += page;
    load_line();
    redraw_window_and_fields();
}

void cmd_scroll_up(uint32_t) {
    BufferRecord& r = b();
    if (on_last_line() || !stored()) return;
    next_line(r.top_line);
    ++r.top_line_number;
    next_line(r.current_line);
    ++r.line_number;
    load_line();
    scroll_window(true);
    // Looks for the line that belongs on the last row; when the text ends sooner, that row gets
    // none instead of an address.
    uint32_t bottom = r.top_line;
    uint32_t n = 0;
    while (n < window_span() && next_line(bottom)) ++n;
    draw_text_row(editor_state.current, last_text_row(), n == window_span() ? bottom : none);
    draw_current_row();
    line_moved();
}

void cmd_scroll_down(uint32_t) {
    BufferRecord& r = b();
    if (r.top_line_number == 0 || !stored()) return;
    previous_line(r.top_line, r.text);
    --r.top_line_number;
    previous_line(r.current_line, r.text);
    --r.line_number;
    load_line();
    scroll_window(false);
    draw_text_row(editor_state.current, 1, r.top_line);
    draw_current_row();
    line_moved();
}

void cmd_window_top(uint32_t) {
    BufferRecord& r = b();
    if (!stored()) return;
    r.current_line = r.top_line;
    r.line_number = r.top_line_number;
    load_line();
    line_moved();
}

void cmd_window_bottom(uint32_t) {
    BufferRecord& r = b();
    if (!stored()) return;
    uint32_t line = r.top_line;
    for (uint32_t i = 0; i < window_span(); ++i)
        if (!next_line(line)) {
            end_of_text();
            return;
        }
    r.current_line = line;
    r.line_number = r.top_line_number + window_span();
    load_line();
    line_moved();
}

void cmd_home(uint32_t) {
    b().column = 0;
    column_moved();
}

void cmd_end(uint32_t) {
    end_of_line();
    column_moved();
}

void cmd_text_begin(uint32_t) {
    if (stored()) begin_of_text();
}

void cmd_text_end(uint32_t) {
    if (stored()) end_of_text();
}

void cmd_enter(uint32_t) {
    if (!stored()) return;
    BufferRecord& r = b();
    // Enter does not split a line: it goes to the start of the next one and adds a line when there
    // is none.
    if (on_last_line()) {
        // A new empty line in front of the end mark.
        uint32_t old_size = r.size;
        if (!make_room(2)) return;
        // The old end mark is the first byte overwritten. A text of 3 bytes has it at offset 2,
        // which takes CR; LF goes to 3 and the new mark to 4.
        uint8_t* mark = at(r.text + old_size - 1);
        mark[0] = cr;
        mark[1] = lf;
        mark[2] = end_mark;
        ++r.line_count;
        set_modified();
        clear_selection();
        draw_line_count_field();
        draw_size_field();
    }
    r.column = 0;
    step_down();
}

void goto_line(uint32_t l, uint32_t c) {
    if (!stored()) return;
    BufferRecord& r = b();
    uint32_t line = r.text;
    for (uint32_t i = 0; i < l; ++i)
        if (!next_line(line)) {
            end_of_text();
            return;
        }
    r.current_line = line;
    r.line_number = l;
    load_line();
    uint32_t length = line_buffer_length();
    // The cursor lands on a character, not after the last one: column 50 in a line of 20 gives 19,
    // and an empty line gives 0.
    r.column = c < length ? c : (length > 0 ? length - 1 : 0);
    if (r.column > last_column()) r.column = last_column();
    uint32_t above = line_pos_adjust();
    place_top_line(above < window_span() ? above : window_span());
    redraw_window_and_fields();
}

void cmd_goto_line(uint32_t) {
    char typed[goto_prompt_max + 1];
    bool taken = dialogs.read_input("Goto line ? ", goto_prompt_max, typed);
    draw_status_line(editor_state.current);
    if (!taken) {
        place_cursor();
        return;
    }
    uint32_t n = 0;
    for (const char* p = typed; *p; ++p) {
        if (*p < '0' || *p > '9') {
            dialogs.show_message(msg_invalid_number);
            draw_status_line(editor_state.current);
            place_cursor();
            return;
        }
        n = n * 10 + uint32_t(*p - '0');
    }
    // Typed numbers count from 1, goto_line from 0. An answer without digits leaves n at 0 and,
    // like a number too large, goes to the end of the text.
    if (n == 0 || n > b().line_count) {
        if (stored()) end_of_text();
        return;
    }
    goto_line(n - 1, 0);
}

void cmd_comment_field(uint32_t) {
    uint32_t c = comment_field();
    b().column = c < last_column() ? c : last_column();
    column_moved();
}

void cmd_tab(uint32_t) {
    clear_selection();
    set_modified();
    // From column 0 this types three blanks and stops at 3; from 3 it types four and stops at 7.
    // In overwrite mode the blanks replace the characters they pass.
    for (uint32_t i = 0; i < tab_blanks_max; ++i) {
        uint32_t before = b().column;
        if (!type_char(' ') || b().column == before || b().column % tab_width == tab_width - 1) break;
    }
}

void cmd_toggle_insert(uint32_t) {
    editor_state.insert_mode = editor_state.insert_mode ? 0 : flag_on;
    draw_mode_field();
    place_cursor();
}

void cmd_delete(uint32_t) {
    remove_chars(1);
    line_edited();
}

// Moving left first makes cmd_delete take the character before the cursor, in overwrite mode too.
// At column 0 nothing happens: lines are not joined.
void cmd_backspace(uint32_t) {
    if (b().column == 0) return;
    cmd_left(0);
    cmd_delete(0);
}

void cmd_delete_to_end(uint32_t) {
    uint32_t column = b().column;
    std::memset(line_buffer() + column, ' ', line_max - column);
    line_edited();
}

void cmd_delete_word(uint32_t) {
    uint32_t length = line_buffer_length(), column = b().column;
    if (column >= length) return;
    const char* lb = line_buffer();
    // The blanks after the word go too: in "one two" at column 0, p stops at 4 and "two" moves to
    // the start.
    uint32_t p = column;
    while (p < length && lb[p] != ' ') ++p;
    while (p < length && lb[p] == ' ') ++p;
    remove_chars(p - column);
    line_edited();
}

void cmd_delete_line(uint32_t) {
    if (on_last_line() || !stored()) return;
    BufferRecord& r = b();
    uint32_t next = r.current_line;
    next_line(next);
    uint32_t end = r.text + r.size;
    // The end mark moves along: with the text at 1000, size 50, this line at 1010 and the next at
    // 1022, 28 bytes move and the size becomes 38.
    std::memmove(at(r.current_line), at(next), end - next);
    r.size -= next - r.current_line;
    --r.line_count;
    adjust_source_positions(r.line_number, -1);
    r.column = 0;
    load_line();
    drop_selection();
    set_modified();
    redraw_window_and_fields();
}

void cmd_insert_line(uint32_t) {
    if (!stored()) return;
    BufferRecord& r = b();
    // The gap is given as an offset from the text's start and lies in front of the current line,
    // so the line number stays and the new empty line becomes the current one.
    uint32_t gap = open_gap(r.current_line - r.text, 2);
    if (gap == none) return;
    at(gap)[0] = cr;
    at(gap)[1] = lf;
    lines_inserted(r.line_number, 1);
    r.column = 0;
    load_line();
    redraw_window_and_fields();
}

void cmd_load(uint32_t) {
    load_file_command();
    draw_editor_screen();
}

void cmd_save(uint32_t) {
    save_buffer(editor_state.current);
    draw_editor_screen();
}

void cmd_save_as(uint32_t) {
    save_as(editor_state.current);
    draw_editor_screen();
}

void cmd_save_all(uint32_t) {
    save_all();
    draw_editor_screen();
}

void cmd_abort(uint32_t) {
    abort_buffer();
    draw_editor_screen();
}

// An escaped name prompt keeps the editor open. The low byte of code must not be 0, or the key
// loop goes on.
void cmd_quit(uint32_t code) {
    if (save_all()) exit_code = uint8_t(code);
    else draw_editor_screen();
}

void cmd_select_buffer(uint32_t k) {
    select_buffer(int(k));
    draw_editor_screen();
}

void cmd_set_mark(uint32_t m) {
    // A mark keeps a line number and column, not an address, so it does not depend on where the
    // text lies in memory.
    b().mark_lines[m] = b().line_number;
    b().mark_columns[m] = b().column;
}

void cmd_goto_mark(uint32_t m) {
    if (b().mark_lines[m] == none) return;
    goto_line(b().mark_lines[m], b().mark_columns[m]);
}

// Codes outside 0x20 to 0xFF put no character into the line, so the cast to one byte loses
// nothing.
void ordinary_key(uint16_t code) {
    clear_selection();
    set_modified();
    if (code >= 0x20 && code <= 0xFF) type_char(uint8_t(code));
}

}  // namespace kalvo::editor
