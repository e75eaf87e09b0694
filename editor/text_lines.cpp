#include "editor/text_lines.h"

#include <cstring>

#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"

namespace kalvo::editor {

uint32_t line_length(uint32_t line) {
    uint32_t p = line;
    while (at(p)[0] != cr && at(p)[0] != end_mark) ++p;
    return p - line;
}

bool next_line(uint32_t& line) {
    uint32_t p = line;
    while (at(p)[0] != cr) {
        if (at(p)[0] == end_mark) return false;
        ++p;
    }
    if (at(p + 2)[0] == end_mark) return false;
    line = p + 2;
    return true;
}

bool previous_line(uint32_t& line, uint32_t text_start) {
    if (line <= text_start) {
        line = text_start;
        return false;
    }
    uint32_t p = line - 2;  // the previous line's CR
    while (p > text_start && at(p - 1)[0] != lf) --p;
    line = p;
    return p != text_start;
}

uint32_t line_buffer_length() {
    uint32_t n = line_max;
    while (n > 0 && editor_state.line_buffer[n - 1] == ' ') --n;
    return n;
}

void load_line() {
    const BufferRecord& b = current_buffer();
    uint32_t n = b.resident == flag_on ? line_length(b.current_line) : 0;
    if (n > line_max) n = line_max;
    std::memcpy(editor_state.line_buffer, at(b.current_line), n);
    std::memset(editor_state.line_buffer + n, ' ', line_max - n);
}

bool store_line() {
    BufferRecord& b = current_buffer();
    if (b.resident != flag_on) return true;
    uint32_t n = line_buffer_length();
    uint32_t m = line_length(b.current_line);
    uint32_t old_size = b.size;
    // Room first: making it may move this text (a buffer before it swapped
    // out), so the addresses are read afterwards.
    if (n > m && !make_room(n - m)) return false;
    uint32_t line = b.current_line;
    uint32_t rest = line + m, end = b.text + old_size;
    std::memmove(at(line + n), at(rest), end - rest);
    if (n < m) b.size -= m - n;
    std::memcpy(at(line), editor_state.line_buffer, n);
    // A selection below the line (a line loaded with trailing blanks is
    // stored shorter) moves with its lines.
    if (b.selection_start != none && b.selection_start > line) b.selection_start += n - m;
    if (b.selection_start != none && b.selection_end > line) b.selection_end += n - m;
    return true;
}

}  // namespace kalvo::editor
