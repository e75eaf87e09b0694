#include "console/line_editor.h"

#include "console/console_output.h"
#include "console/cursor.h"
#include "console/key_table.h"
#include "console/keyboard_driver.h"
#include "console/screen_pages.h"
#include "console/video_services.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/program_exit.h"
#include "platform/process/exceptions.h"

namespace kalvo {
namespace {

// The columns of the mode in use, where the teletype wraps.
uint8_t screen_columns() {
    ctrl_break_off();
    uint8_t columns = bios_columns();
    ctrl_break_restore();
    return columns;
}

// ---------------------------------------------------------------------------
// The editor.

constexpr uint16_t key_enter = 0x0D;
constexpr uint16_t key_backspace = 0x08;
constexpr uint16_t key_alt_a = 0x081E;
constexpr uint16_t key_alt_1 = 0x0802;  // .. Alt+8 = 0x0809: the make codes of 1..8
constexpr uint16_t key_alt_8 = 0x0809;
// The editing keys as the keypad gives them (synthesized plain and Ctrl
// codes); the grey block gives the same codes plus key_e0_bit.
constexpr uint16_t key_home = 0x0147;
constexpr uint16_t key_end = 0x014F;
constexpr uint16_t key_left = 0x014B;
constexpr uint16_t key_right = 0x014D;
constexpr uint16_t key_insert = 0x0152;
constexpr uint16_t key_delete = 0x0153;
constexpr uint16_t key_ctrl_left = 0x044B;
constexpr uint16_t key_ctrl_right = 0x044D;
// Codes from 0x100 on are keys without a character; below 0x20 the
// controls, which the editor gives no meaning beyond its own keys.
constexpr uint16_t first_key_code = 0x100;
constexpr uint16_t first_printable = 0x20;
// The only blank the word jumps know.
constexpr char blank = ' ';

// The working registers, in fixed storage. Character i of the line is shown
// i cells after the start (row, column), wrapping at the right edge as the
// teletype echo does; row is signed because an echo that scrolls the page
// moves the start up with it.
struct LineEdit {
    char* buffer;
    uint8_t max_length;
    uint8_t length;  // L
    uint8_t index;   // P, 0..L
    uint8_t column;  // C
    uint8_t columns;
    int row;  // R
};
LineEdit line;

void start_line() {
    ScreenXY at = cursor_position();
    line.row = at.y;
    line.column = at.x;
    line.columns = screen_columns();
    line.length = 0;
    line.index = 0;
}

uint32_t cell_of(uint32_t i) { return uint32_t(line.column) + i; }

void place_cursor(uint32_t i) {
    uint32_t cell = cell_of(i);
    int y = line.row + int(cell / line.columns);
    set_cursor_position(int32_t(cell % line.columns), y < 0 ? 0 : y);  // a start scrolled off the top: row 0
}

// After teletype output that left the cursor at character i: when the
// output scrolled the page, the line's start went up as many rows. A cursor
// in another column tells nothing (the text went to another page).
void follow_scroll(uint32_t i) {
    ScreenXY at = cursor_position();
    uint32_t cell = cell_of(i);
    if (at.x == cell % line.columns) line.row = at.y - int(cell / line.columns);
}

// The line from its start, and one blank after it that wipes out a removed
// last character.
void redisplay() {
    place_cursor(0);
    console_type_n(line.buffer, line.length);
    console_emit(' ');
    follow_scroll(line.length + 1u);
    place_cursor(line.index);
}

void type_character(uint8_t ch) {
    // At the maximum nothing more is taken, not even over the line's own
    // characters.
    if (line.length == line.max_length) return;
    console_emit(ch);
    line.buffer[line.index++] = char(ch);
    if (line.index > line.length) line.length = line.index;
    follow_scroll(line.index);
}

void remove_at(uint8_t at) {
    for (uint32_t i = at; i + 1 < line.length; ++i) line.buffer[i] = line.buffer[i + 1];
    --line.length;
    redisplay();
}

void open_blank() {
    if (line.length == line.max_length) return;
    for (uint32_t i = line.length; i > line.index; --i) line.buffer[i] = line.buffer[i - 1];
    line.buffer[line.index] = blank;
    ++line.length;
    redisplay();
}

bool blank_at(uint32_t i) { return line.buffer[i] == blank; }

// To the start of the next word: over the rest of this word, then over the
// blanks; from a blank over the blanks only.
void word_right() {
    if (line.index == line.length) return;
    uint32_t p = line.index;
    if (!blank_at(p))
        while (p < line.length && !blank_at(p)) ++p;
    while (p < line.length && blank_at(p)) ++p;
    line.index = uint8_t(p);
}

// To the start of this word or the one before: back over blanks, then over
// the word, and forward again off the blank where that stopped.
void word_left() {
    if (line.index == 0) return;
    uint32_t p = line.index - 1u;
    if (p != 0) {
        while (p > 0 && blank_at(p)) --p;
        while (p > 0 && !blank_at(p)) --p;
        if (p > 0 && blank_at(p)) ++p;
    }
    line.index = uint8_t(p);
}

// Alt+1 .. Alt+8 at the start of the line: the line starts again, empty,
// at the cursor of the page shown.
void switch_page(uint16_t code) {
    if (line.index != 0) return;
    int32_t page = code - key_alt_1;
    if (page >= variable_cell(var_pages)) return;
    select_page(int32_t(page));
    start_line();
}

// The editing keys, in either form; any other key is ignored.
void editing_key(uint16_t code) {
    switch (code & ~key_e0_bit) {
        case key_home: line.index = 0; break;
        case key_end: line.index = line.length; break;
        case key_left:
            if (line.index > 0) --line.index;
            break;
        case key_right:
            if (line.index < line.length) ++line.index;
            break;
        case key_ctrl_left: word_left(); break;
        case key_ctrl_right: word_right(); break;
        case key_delete:
            if (line.index < line.length) remove_at(line.index);
            return;
        case key_insert: open_blank(); return;
        default: return;
    }
    place_cursor(line.index);
}

void act_on(uint16_t code) {
    if (code == key_alt_a) leave_program(normal_exit_status());
    if (code >= key_alt_1 && code <= key_alt_8) return switch_page(code);
    if (code == key_backspace) {
        if (line.index > 0) remove_at(--line.index);
        return;
    }
    if (code >= first_key_code) return editing_key(code);
    if (code >= first_printable) type_character(uint8_t(code));
}

}  // namespace

void _readline(char* buffer, uint8_t max_length) {
    line.buffer = buffer;
    line.max_length = max_length;
    start_line();
    // Back at the console: a fault from here on is a new one. Reaching this
    // point takes the screen variables, which a program can have broken
    // (page#'s data record overwritten): a fault on the way still belongs to
    // the recovery under way, which then ends instead of repeating forever.
    platform::exceptions_recovered();
    for (uint16_t code; (code = key_wait()) != key_enter;) act_on(code);
    line.buffer[line.length] = 0;
    line.buffer[line.length + 1] = 0;
    place_cursor(line.length);
}

}  // namespace kalvo
