#include "editor/file_load.h"

#include <cstring>

#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/file_names.h"
#include "editor/text_lines.h"
#include "files/file_primitives.h"

namespace kalvo::editor {
namespace {

constexpr uint8_t open_read_deny_all = 0x10;
// One read: a line of 132 characters, its CR LF and one byte more, so that
// a line without a CR among its first 133 bytes is seen to be too long.
constexpr uint32_t read_size = 135;
constexpr uint32_t tab_stop = 8;
constexpr uint32_t load_prompt_max = 40;

uint8_t read_area[read_size];
uint8_t line_area[line_max];

// The outcome of one line: its length in line_area, the end of the file, or
// the code of the message that ends the reading.
struct LineRead {
    bool end;
    uint32_t length;
    uint32_t error;
};

LineRead fail(uint32_t code) { return LineRead{false, 0, code}; }

// Expands the line's TABs into line_area.
LineRead convert_line(const uint8_t* from, uint32_t count) {
    uint32_t column = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t c = from[i];
        if (c == '\t') {
            uint32_t stop = (column / tab_stop + 1) * tab_stop;
            if (stop > line_max) return fail(msg_line_too_long);
            while (column < stop) line_area[column++] = ' ';
        } else if (c < 0x20) {
            return fail(msg_control_characters);
        } else {
            if (column == line_max) return fail(msg_line_too_long);
            line_area[column++] = c;
        }
    }
    return LineRead{false, column, 0};
}

LineRead read_line(BufferRecord& b) {
    FileResult sought = file_seek(b.file_handle, 0, int32_t(b.file_offset));
    if (sought.carry) return fail(sought.value);
    FileResult got = file_read(b.file_handle, read_area, read_size);
    if (got.carry) return fail(got.value);
    if (got.value == 0) return LineRead{true, 0, 0};
    uint32_t count = got.value, end = 0;
    while (end < count && read_area[end] != cr) ++end;
    // No CR among the first 133 bytes: longer than any line, whether the
    // data goes on or ends here.
    if (end > line_max) return fail(msg_line_too_long);
    bool has_cr = end < count;
    if (has_cr && (end + 1 >= count || read_area[end + 1] != lf)) return fail(msg_line_separator);
    b.file_offset += end + (has_cr ? 2 : 0);
    return convert_line(read_area, end);
}

// Puts the line and its CR LF in front of the end mark.
bool append_line(uint32_t length) {
    BufferRecord& b = current_buffer();
    uint32_t before = b.size;
    if (!make_room(length + 2)) return false;
    uint8_t* place = at(b.text + before - 1);
    std::memcpy(place, line_area, length);
    place[length] = cr;
    place[length + 1] = lf;
    place[length + 2] = end_mark;
    ++b.line_count;
    display.line_count_changed();
    return true;
}

// Reads every line; false when one ended the reading.
bool read_lines(BufferRecord& b) {
    for (;;) {
        LineRead line = read_line(b);
        if (line.end) return true;
        if (line.error) {
            dialogs.show_message(line.error);
            return false;
        }
        if (!append_line(line.length)) return false;
    }
}

void reset_cursor(BufferRecord& b) {
    b.line_number = b.column = b.top_line_number = 0;
    b.top_line = b.current_line = b.text;
    b.selection_start = b.selection_end = none;
    for (int m = 0; m < mark_count; ++m) b.mark_lines[m] = b.mark_columns[m] = none;
    b.modified = 0;
    b.resident = flag_on;
}

}  // namespace

LoadResult load_file(const char* typed, bool interactive) {
    CompletedName name;
    if (!complete_file_name(typed, name) || open_twice(name, editor_state.current)) return LoadResult::refused;
    FileResult opened = file_open(name, open_read_deny_all);
    if (opened.carry) {
        dialogs.show_message(opened.value);
        return LoadResult::refused;
    }
    BufferRecord& b = current_buffer();
    b.file_handle = uint16_t(opened.value);
    b.file_offset = 0;
    release_buffer_memory(editor_state.current);
    // The text is the end mark alone while the lines go in front of it.
    at(b.text)[0] = end_mark;
    b.size = 1;
    b.line_count = 0;
    b.resident = flag_on;
    bool whole = read_lines(b);
    FileResult closed = file_close(b.file_handle);
    b.file_handle = 0;
    if (closed.carry) dialogs.show_message(closed.value);
    if (b.line_count == 0) {
        // Every text holds a line: an empty file is the empty text. The 16
        // bytes a buffer keeps always hold it.
        make_room(2);
        std::memcpy(at(b.text), "\r\n\x1A", empty_text_size);
        b.line_count = 1;
    }
    // A text that stopped short is not the file: it must not be saved over
    // it unasked.
    if (whole) set_buffer_file_name(editor_state.current, name);
    else b.file_name[0] = b.short_name[0] = 0;
    display.file_name_changed();
    if (interactive) display.file_reloaded();
    reset_cursor(b);
    display.show_buffer(editor_state.current);
    load_line();
    return whole ? LoadResult::loaded : LoadResult::stopped;
}

void load_file_command() {
    if (current_buffer().modified == flag_on &&
        !dialogs.ask_yes_no("Current buffer is not saved. Confirm nevertheless load another file (Y/N) ? "))
        return;
    char typed[load_prompt_max + 1];
    if (!dialogs.read_input("Load which file ? ", load_prompt_max, typed)) return;
    load_file(typed, true);
}

}  // namespace kalvo::editor
