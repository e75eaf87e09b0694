#include "editor/scrap_commands.h"

#include <cstring>

#include "editor/buffer_records.h"
#include "editor/command_support.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/editor_screen.h"
#include "editor/key_commands.h"
#include "editor/line_insertion.h"
#include "editor/text_lines.h"
#include "kernel/system_vars.h"

namespace kalvo::editor {
namespace {

BufferRecord& b() { return current_buffer(); }
// The -s area, taken at start-up; it holds whole lines with their CR LF.
uint8_t* scrap() { return at(sys.Scrap); }

// The lines from..to (to excluded) into the scrap, when they fit; else the
// message, and the scrap keeps what it held.
bool copy_to_scrap(uint32_t from, uint32_t to) {
    uint32_t bytes = to - from;
    if (bytes > sys.ScrapSize) {
        dialogs.show_message(msg_selection_too_big);
        return false;
    }
    std::memcpy(scrap(), at(from), bytes);
    uint32_t lines = 0;
    for (uint32_t i = 0; i < bytes; ++i) lines += scrap()[i] == cr;
    editor_state.scrap_length = bytes;
    editor_state.scrap_lines = lines;
    return true;
}

// The current line becomes the selection and goes into the scrap; the
// selection stays, drawn at the next redraw. The line is stored first, so
// what is measured and copied is the line as typed.
bool copy_line() {
    clear_selection();
    if (!stored()) return false;
    BufferRecord& r = b();
    r.selection_start = r.current_line;
    r.selection_end = r.current_line + line_length(r.current_line) + 2;
    if (copy_to_scrap(r.selection_start, r.selection_end)) return true;
    draw_status_line(editor_state.current);
    place_cursor();
    return false;
}

}  // namespace

void cmd_copy_selection(uint32_t) {
    BufferRecord& r = b();
    if (r.selection_start == none || !stored()) return;
    if (!copy_to_scrap(r.selection_start, r.selection_end)) {
        redraw_window_and_fields();
        return;
    }
    clear_selection();
    place_cursor();
}

void cmd_paste(uint32_t) {
    uint32_t length = editor_state.scrap_length;
    if (length == 0 || !stored()) return;
    BufferRecord& r = b();
    uint32_t gap = open_gap(r.current_line - r.text, length);
    if (gap == none) return;
    std::memcpy(at(gap), scrap(), length);
    // The current line's address is the gap's: the cursor keeps its row and
    // column, on the first pasted line.
    lines_inserted(r.line_number, editor_state.scrap_lines);
    load_line();
    redraw_window_and_fields();
}

void cmd_copy_line(uint32_t) { copy_line(); }

// On the last line the copy is all: Alt+Del removes nothing there.
void cmd_cut_line(uint32_t) {
    if (copy_line()) cmd_delete_line(0);
}

}  // namespace kalvo::editor
