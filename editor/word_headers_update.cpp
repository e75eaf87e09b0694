#include "editor/word_headers_update.h"

#include <cstring>
#include <type_traits>

#include "console/console_output.h"
#include "dictionary/dictionary.h"
#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/comment_templates.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/editor_screen.h"
#include "editor/source_positions.h"
#include "editor/text_lines.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "tools/cross_reference.h"

namespace kalvo {
namespace {

using editor::at;
using editor::buffer;
using editor::BufferRecord;
using editor::editor_state;
using editor::flag_on;
using editor::none;

// The lines update reads, by their beginnings.
constexpr char word_prefix[] = "\\ \xFA      Word : ";
constexpr char callers_prefix[] = "\\ \xFA   Callers : ";
constexpr char more_prefix[] = "\\ \xFA     ";  // the lines that go on a Stack or Description
constexpr char block_prefix[] = "\\ \xFA ";     // Callers, Calls and their continuation lines
constexpr uint32_t word_prefix_length = 16, callers_prefix_length = 16, more_prefix_length = 8,
                   block_prefix_length = 4;
constexpr uint32_t name_column = editor::word_name_column;

// The two forms of the word header, the 80-column one for a screen of 80
// columns, else the 132-column one.
struct HeaderForm {
    uint32_t length;     // characters of each line
    uint32_t limit;      // the column an entry may end at
};
constexpr HeaderForm narrow_form{editor::word_header_narrow, 76}, wide_form{editor::word_header_wide, 127};
constexpr uint32_t entries_column = 15;

// The template lines update writes (the word header's lines from 0).
constexpr int continuation_line = 4, callers_line = 5, calls_line = 6;

// The name read from a Word line and named by the errors; it outlives the
// raise.
char header_name[64];

// What the lines of a new Callers and Calls block take, or (with a place
// to write) the block itself: each entry " name" or " name:count" from
// column 15, a continuation line begun when one would end past the limit.
struct BlockWriter {
    HeaderForm form;
    uint8_t* out;  // null: only counted
    uint32_t bytes = 0, lines = 0, column = 0;
    uint8_t* line = nullptr;

    void begin_line(int k) {
        if (out) {
            line = out + bytes;
            editor::word_header_line(k, form.length == editor::word_header_wide, reinterpret_cast<char*>(line));
            line[form.length] = editor::cr;
            line[form.length + 1] = editor::lf;
        }
        bytes += form.length + 2;
        ++lines;
        column = entries_column;
    }

    void entry(const char* name, uint32_t count) {
        char text[name_max + 16];
        uint32_t n = 0;
        text[n++] = ' ';
        for (const char* p = name; *p && n < name_max + 1; ++p) text[n++] = *p;
        if (count > 1) {
            text[n++] = ':';
            n += editor::left_aligned_number(count, 0, text + n);
        }
        if (column + n > form.limit) begin_line(continuation_line);
        if (out) std::memcpy(line + column, text, n);
        column += n;
    }

    // The words related to word: those calling it (by the called index) or
    // those it calls (by the caller index), in index order.
    void related(uint32_t word, bool calls) {
        bool found;
        uint32_t p = calls ? find_by_caller(word, 0, found) : find_by_called(word, 0, found);
        for (; p < sys.CrossRefUsed; ++p) {
            const CrossRefRecord& r = cross_reference_record(calls ? caller_index(p) : called_index(p));
            if ((calls ? r.caller : r.called) != word) break;
            entry(word_record(calls ? r.called : r.caller)->Name, r.count);
        }
    }

    void block(bool defined, uint32_t word) {
        begin_line(callers_line);
        if (defined) related(word, false);
        begin_line(calls_line);
        if (defined) related(word, true);
    }
};

// Where update stands: the buffer it works on (current for the time of the
// work, so that its text can grow), the one that was current, the flag
// found at the start.
struct UpdateState {
    int original;
    uint8_t active;
    void (*show_message)(uint32_t code);
};
UpdateState state;
// Alive where update raises its errors, which never return.
static_assert(std::is_trivially_destructible_v<BlockWriter> && std::is_trivially_destructible_v<UpdateState>);

// No room is told by the error that ends update, not by a message that
// waits for Escape at the interpreter; a failed save on the way to room
// still shows its own.
void update_message(uint32_t code) {
    if (code != editor::msg_memory_full) state.show_message(code);
}

uint32_t text_of(int k) { return buffer(k).text; }

bool line_begins(int k, uint32_t offset, const char* prefix, uint32_t n) {
    uint32_t a = text_of(k) + offset;
    return editor::line_length(a) >= n && std::memcmp(at(a), prefix, n) == 0;
}

// The next line's offset and number; false on the last line.
bool step(int k, uint32_t& offset, uint32_t& number) {
    uint32_t a = text_of(k) + offset;
    if (!editor::next_line(a)) return false;
    offset = a - text_of(k);
    ++number;
    return true;
}

// The buffer's cursor on a line, the window from there.
void put_cursor(int k, uint32_t offset, uint32_t number) {
    BufferRecord& b = buffer(k);
    b.current_line = b.top_line = b.text + offset;
    b.line_number = b.top_line_number = number;
    b.column = 0;
}

// The buffer that was current is again, its line in the line buffer; the
// flag and the messages as they were.
void leave_buffers() {
    editor_state.current = state.original;
    editor::load_line();
    sys.EditorActive = state.active;
    editor::dialogs.show_message = state.show_message;
}

// An error at the header whose Word line is given: the buffer's cursor on
// it, for the next look in the editor.
[[noreturn]] void header_error(int k, uint32_t word_offset, uint32_t word_number, int number, uint32_t line) {
    put_cursor(k, word_offset, word_number);
    editor::load_line();
    leave_buffers();
    if (line) raise_error_line(number, header_name, line);
    raise_error_text(number, header_name);
}

// The header whose Word line is at offset (line number) gets its new
// Callers and Calls lines; offset and number move to the block's last line.
void update_header(int k, HeaderForm form, uint32_t& offset, uint32_t& number) {
    uint32_t word_offset = offset, word_number = number;
    uint32_t a = text_of(k) + offset, length = editor::line_length(a), n = 0;
    for (uint32_t c = name_column; c < length && at(a)[c] != ' ' && n + 1 < sizeof header_name; ++c)
        header_name[n++] = char(at(a)[c]);
    header_name[n] = 0;

    // The Stack line and its continuations, the Description and its
    // continuations, then the Callers line.
    bool ok = step(k, offset, number) && step(k, offset, number);
    while (ok && line_begins(k, offset, more_prefix, more_prefix_length)) ok = step(k, offset, number);
    ok = ok && step(k, offset, number);
    while (ok && line_begins(k, offset, more_prefix, more_prefix_length)) ok = step(k, offset, number);
    if (!ok || !line_begins(k, offset, callers_prefix, callers_prefix_length))
        header_error(k, word_offset, word_number, err_bad_header, word_number + 1);

    // The old block: the Callers line and the lines after it that begin
    // the same way.
    uint32_t block_offset = offset, block_number = number, end = offset, old_lines = 0;
    BufferRecord& b = buffer(k);
    while (line_begins(k, end, block_prefix, block_prefix_length)) {
        ++old_lines;
        end += editor::line_length(b.text + end) + 2;
        if (at(b.text + end)[0] == editor::end_mark) break;
    }
    uint32_t old_bytes = end - block_offset;

    uint32_t code, word = 0;
    bool defined = find_word(header_name, code, word);
    BlockWriter count{form, nullptr};
    count.block(defined, word);

    // One move of the rest of the text, then the block written in place:
    // the text is whole at every point an error can stop the work.
    uint32_t old_size = b.size;
    if (count.bytes > old_bytes && !editor::make_room(count.bytes - old_bytes)) {
        leave_buffers();
        raise_error_text(err_allot_failed, b.file_name);
    }
    uint8_t* text = at(b.text);
    std::memmove(text + block_offset + count.bytes, text + end, old_size - end);
    if (count.bytes < old_bytes) b.size -= old_bytes - count.bytes;
    BlockWriter write{form, text + block_offset};
    write.block(defined, word);
    b.line_count += count.lines - old_lines;
    editor::adjust_buffer_positions(k, block_number + old_lines, int32_t(count.lines) - int32_t(old_lines));

    if (!defined) header_error(k, word_offset, word_number, err_word_not_defined, 0);
    offset = block_offset + count.bytes - (form.length + 2);
    number = block_number + count.lines - 1;
}

void update_buffer(int k, HeaderForm form) {
    BufferRecord& b = buffer(k);
    console_type("\r\nAnalyse ");
    console_type(b.file_name);
    b.modified = flag_on;
    // The cursor at the start first: the lines move under it.
    put_cursor(k, 0, 0);
    b.selection_start = b.selection_end = none;
    editor_state.current = k;
    editor::load_line();
    uint32_t offset = 0, number = 0;
    do {
        uint32_t a = b.text + offset, length = editor::line_length(a);
        if ((length == narrow_form.length || length == wide_form.length) &&
            std::memcmp(at(a), word_prefix, word_prefix_length) == 0) {
            update_header(k, form, offset, number);
            console_emit('.');
        }
    } while (step(k, offset, number));
    console_type("   done");
}

}  // namespace

void word_update() {
    // A break waits for the end: the texts must not be left half changed.
    ctrl_break_off();
    state = UpdateState{editor_state.current, sys.EditorActive, editor::dialogs.show_message};
    editor::dialogs.show_message = update_message;
    if (!editor::store_line()) {
        leave_buffers();
        raise_error_text(err_allot_failed, buffer(state.original).file_name);
    }
    sys.EditorActive = 2;
    // The screen's width as the system knows it at the interpreter.
    HeaderForm form = variable_cell(var_cols) == 80 ? narrow_form : wide_form;
    editor::build_word_references();
    for (int k = 0; k < editor::buffer_count; ++k)
        if (buffer(k).file_name[0] && buffer(k).resident == flag_on) update_buffer(k, form);
    leave_buffers();
    ctrl_break_restore();
}

}  // namespace kalvo
