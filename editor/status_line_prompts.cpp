/*
 * Runs modal dialogs on the top screen row: each blanks the row, writes its text, then blocks on
 * the keyboard until a key it takes arrives. Text goes out through one helper that returns the
 * column after it, so the next piece or the input cursor is placed from that result. The rest of
 * the editor reaches the dialogs through a table of function pointers, which the installer at the
 * end fills along with a table of display hooks that do nothing.
 */
#include "editor/status_line_prompts.h"

#include <cstring>

#include "console/keyboard_driver.h"
#include "console/screen_strings.h"
#include "console/video_services.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/editor_screen.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"

namespace kalvo::editor {
namespace {

constexpr uint16_t key_escape = 0x1B, key_enter = 0x0D, key_backspace = 0x08;
constexpr int32_t status_row = 0;
// "Error # " and the code left-aligned in 5 columns.
constexpr uint32_t error_label_length = 8, error_code_width = 5;

uint8_t labels() { return uint8_t(variable_cell(var_C_StatusLabels)); }
uint8_t infos() { return uint8_t(variable_cell(var_C_StatusInfos)); }

// Writes text at column x of the status line; the column after it.
uint32_t put(const char* text, uint32_t x, uint8_t attr, bool move_cursor = false) {
    uint32_t staged = staged_text(uint32_t(uintptr_t(text)));
    uint32_t length = text_length(staged);
    ctrl_break_off();
    write_characters(staged, length, attr, int32_t(x), status_row, move_cursor);
    ctrl_break_restore();
    return x + length;
}

void clear_status_line() {
    ctrl_break_off();
    bios_set_cursor(0, status_row);
    bios_write_cells(' ', labels(), bios_columns());
    ctrl_break_restore();
}

void place_cursor(uint32_t x) {
    ctrl_break_off();
    bios_set_cursor(int32_t(x), status_row);
    ctrl_break_restore();
}

// Codes above 0xFF are refused before the narrowing to char; otherwise 0x0141 would be cut to 0x41
// and pass as 'A'.
bool accepted(uint16_t code) {
    if (code > 0xFF) return false;
    char c = char(code);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("@.$\\/-_=", c) != nullptr;
}

}  // namespace

void status_show_message(uint32_t code) {
    clear_status_line();
    const char* text = message_text(code);
    uint32_t x;
    if (text) {
        x = put(text, 0, labels());
    } else {
        put("Error # ", 0, labels());
        char number[12];
        number[left_aligned_number(code, error_code_width, number)] = 0;
        x = put(number, error_label_length, infos());
    }
    put(" Press ESC to continue ", x, labels(), true);
    while (key_wait() != key_escape) {
    }
}

// Escape counts as no. Enter and other keys are ignored, so there is no default answer.
bool status_ask_yes_no(const char* question) {
    clear_status_line();
    place_cursor(put(question, 0, labels(), true));
    for (;;) {
        uint16_t code = key_wait();
        if (code == 'Y' || code == 'y') return true;
        if (code == 'N' || code == 'n' || code == key_escape) return false;
    }
}

// out needs max + 1 bytes, as the NUL goes after up to max characters. Enter on an empty line is
// ignored; Escape returns false, but out then still holds what was typed so far.
bool status_read_input(const char* prompt, uint32_t max, char* out) {
    clear_status_line();
    uint32_t start = put(prompt, 0, labels(), true), length = 0;
    bool taken = false;
    for (;;) {
        place_cursor(start + length);
        uint16_t code = key_wait();
        if (code == key_escape) break;
        if (code == key_enter && length > 0) {
            taken = true;
            break;
        }
        if (code == key_backspace && length > 0) {
            // The length drops first, so the blank lands on the last character: with start 10 and
            // 3 typed, column 12 is cleared and the cursor goes back there.
            --length;
            put(" ", start + length, labels());
        } else if (accepted(code) && length < max) {
            char c = char(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code);
            char shown[2] = {c, 0};
            out[length] = c;
            put(shown, start + length, labels());
            ++length;
        }
    }
    out[length] = 0;
    clear_status_line();
    return taken;
}

namespace {
void nothing() {}
void nothing_for(int) {}
}  // namespace

EditorDialogs dialogs;
EditorDisplay display;

// Both tables are replaced whole, so handlers put in earlier are lost.
void install_default_dialogs() {
    dialogs = EditorDialogs{status_show_message, status_ask_yes_no, status_read_input};
    display = EditorDisplay{nothing, nothing, nothing, nothing, nothing, nothing_for, nothing};
}

}  // namespace kalvo::editor
