#include "editor/search_commands.h"

#include <cstring>

#include "console/keyboard_driver.h"
#include "console/video_services.h"
#include "editor/buffer_records.h"
#include "editor/command_support.h"
#include "editor/editor_screen.h"
#include "editor/key_commands.h"
#include "editor/text_lines.h"

namespace kalvo::editor {
namespace {

constexpr uint16_t key_escape = 0x1B, key_enter = 0x0D, key_backspace = 0x08;
// The switch keys as the driver gives them while the pattern is typed.
constexpr uint16_t key_ctrl_w = 0x0017, key_ctrl_c = 0x0003, key_ctrl_a = 0x0001;
// The pattern field holds 60 characters and its NUL.
constexpr uint32_t pattern_max = sizeof editor_state.search_pattern - 1;
static_assert(pattern_max == 60);

constexpr char prompt[] = "Search ? ";
constexpr uint32_t prompt_length = sizeof prompt - 1;
// The switches' states are written over the three "off"s.
constexpr char switch_line[] = "^W: Word search:off   ^C: case sensitive:off   ^A: on all buffers:off";
constexpr int32_t switch_columns[3] = {16, 41, 66};
constexpr int32_t status_row = 0;

int32_t message_row() { return screen.height - 1; }

uint8_t* search_switch(int i) {
    uint8_t* const switches[3] = {&editor_state.search_word, &editor_state.search_case, &editor_state.search_all};
    return switches[i];
}

void draw_switch_line() {
    clear_row(message_row(), screen.status_labels);
    put_text(0, message_row(), switch_line, sizeof switch_line - 1, screen.status_labels);
    for (int i = 0; i < 3; ++i)
        put_text(switch_columns[i], message_row(), *search_switch(i) ? "ON " : "OFF", 3, screen.status_infos);
}

// The status line and the message row as they are after a search.
void search_ended() {
    draw_status_line(editor_state.current);
    clear_message_row();
    place_cursor();
}

// Reads a new pattern on the status line, the switches toggled on the way;
// false (the kept pattern unchanged) when escaped.
bool read_pattern() {
    clear_row(status_row, screen.status_labels);
    put_text(0, status_row, prompt, prompt_length, screen.status_labels);
    draw_switch_line();
    char typed[pattern_max + 1];
    uint32_t length = 0;
    for (;;) {
        bios_set_cursor(int32_t(prompt_length + length), status_row);
        uint16_t code = key_wait();
        if (code == key_escape) return false;
        if (code == key_enter && length > 0) break;
        if (code == key_backspace && length > 0) {
            --length;
            put_cells(int32_t(prompt_length + length), status_row, ' ', 1, screen.status_labels);
        } else if (code == key_ctrl_w || code == key_ctrl_c || code == key_ctrl_a) {
            uint8_t& s = *search_switch(code == key_ctrl_w ? 0 : code == key_ctrl_c ? 1 : 2);
            s = s ? 0 : 1;
            draw_switch_line();
        } else if (code >= 0x20 && code <= 0x7E && length < pattern_max) {
            typed[length] = char(code);
            put_text(int32_t(prompt_length + length), status_row, typed + length, 1, screen.status_labels);
            ++length;
        }
    }
    std::memcpy(editor_state.search_pattern, typed, length);
    editor_state.search_pattern[length] = 0;
    return true;
}

uint8_t compared(uint8_t c, bool exact) { return !exact && c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; }

// The first column from `from` on where the pattern lies wholly within the
// line's characters; none when it does not.
uint32_t match_in_line(uint32_t line, uint32_t from) {
    const uint8_t* chars = at(line);
    const uint8_t* pattern = reinterpret_cast<const uint8_t*>(editor_state.search_pattern);
    uint32_t length = line_length(line), n = uint32_t(std::strlen(editor_state.search_pattern));
    bool exact = editor_state.search_case != 0;
    for (uint32_t c = from; n > 0 && c + n <= length; ++c) {
        uint32_t i = 0;
        while (i < n && compared(chars[c + i], exact) == compared(pattern[i], exact)) ++i;
        if (i == n) return c;
    }
    return none;
}

// Where the last search put the cursor. A match beyond the cursor's last
// column leaves the cursor short of it; the next Ctrl+A then goes on after
// that match instead of finding it again for ever. Ctrl+F searches from
// the cursor as it stands.
struct FoundMatch {
    int buffer;
    uint32_t line, line_number, column;
    bool valid;
};
FoundMatch last_match;

uint32_t search_start() {
    const BufferRecord& r = current_buffer();
    const FoundMatch& m = last_match;
    bool on_unreached_match = m.valid && m.buffer == editor_state.current && m.line == r.current_line &&
                              m.line_number == r.line_number && r.column == last_column() && m.column >= r.column;
    return on_unreached_match ? m.column + 1 : r.column;
}

// Searches the current buffer from the cursor (going on: after the match
// the cursor was held short of) to the end of its last line (the line
// buffer is stored); a match is gone to as goto does, else nothing moves.
void search_from_cursor(bool going_on) {
    const BufferRecord& r = current_buffer();
    uint32_t line = r.current_line, number = r.line_number, from = going_on ? search_start() : r.column;
    last_match.valid = false;
    for (;;) {
        uint32_t column = match_in_line(line, from);
        if (column != none) {
            goto_line(number, column);
            last_match = FoundMatch{editor_state.current, line, number, column, true};
            break;
        }
        if (!next_line(line)) break;
        ++number;
        from = 0;
    }
    search_ended();
}

}  // namespace

void cmd_find(uint32_t) {
    if (!stored()) return;
    if (!read_pattern()) {
        search_ended();
        return;
    }
    search_from_cursor(false);
}

void cmd_last_find(uint32_t a) {
    if (editor_state.search_pattern[0] == 0) {
        cmd_find(a);
        return;
    }
    cmd_right(0);
    if (!stored()) return;
    search_from_cursor(true);
}

}  // namespace kalvo::editor
