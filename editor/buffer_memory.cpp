/*
 * Manages one contiguous memory in which forty texts lie in buffer order, so a change in one
 * capacity moves all later texts and the addresses recorded for them. init_editor_buffers has to
 * run first, as it lays out the texts and sets the used count that room checks rely on. Growth
 * goes through make_room, which uses spare capacity, then free memory, then swaps out other
 * buffers; release_buffer_memory is the reverse step. Both keep used equal to the sum of the
 * capacities.
 */
#include "editor/buffer_memory.h"

#include <cstring>

#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/swap_files.h"
#include "editor/text_lines.h"
#include "kernel/system_vars.h"

namespace kalvo::editor {

BufferRecord buffer_records[buffer_count];
EditorState editor_state;

namespace {

void write_empty_text(uint32_t text) {
    at(text)[0] = cr;
    at(text)[1] = lf;
    at(text)[2] = end_mark;
}

void shift_address(uint32_t& address, int32_t by) {
    // A negative step works by unsigned wrap-around: -1008 becomes 0xFFFFFC10, and adding that
    // subtracts 1008. none is a marker and must stay unchanged.
    if (address != none) address += uint32_t(by);
}

// Moves the texts of buffers k+1..39 by `by` bytes (up when positive) and
// every address that points into them.
void move_following_texts(int k, int32_t by) {
    if (k + 1 >= buffer_count) return;
    uint32_t from = buffer(k + 1).text;
    // Source and target overlap, hence memmove. The length has to be taken before the loop below,
    // because buffers_end reads the last record's text address.
    std::memmove(at(from + uint32_t(by)), at(from), buffers_end() - from);
    for (int i = k + 1; i < buffer_count; ++i) {
        BufferRecord& b = buffer(i);
        shift_address(b.text, by);
        shift_address(b.top_line, by);
        shift_address(b.current_line, by);
        shift_address(b.selection_start, by);
        shift_address(b.selection_end, by);
    }
}

// used + n + 1024 below E leaves room for any growth by n: a step is less
// than n + 1024.
bool room_for(uint32_t n) { return uint64_t(editor_state.used) + n + capacity_step < sys.EditorBufferSize; }

bool swap_out_until_room(uint32_t n) {
    for (int k = 0; k < buffer_count && !room_for(n); ++k) {
        const BufferRecord& b = buffer(k);
        // A buffer at its initial 16 bytes has nothing to give back, and one that is not resident
        // is already out.
        if (k == editor_state.current || b.capacity == initial_capacity || b.resident != flag_on) continue;
        if (!swap_out(k)) return false;
    }
    return room_for(n);
}

}  // namespace

void reset_buffer_record(int k, uint32_t text) {
    BufferRecord& b = buffer(k);
    std::memset(&b, 0, sizeof b);
    b.text = text;
    write_empty_text(text);
    b.size = empty_text_size;
    b.capacity = initial_capacity;
    b.line_count = 1;
    b.top_line = b.current_line = text;
    b.selection_start = b.selection_end = none;
    // Zero would be a real line and column, so unset marks need none.
    for (int m = 0; m < mark_count; ++m) b.mark_lines[m] = b.mark_columns[m] = none;
    b.resident = flag_on;
}

void init_editor_buffers() {
    std::memset(at(sys.EditorBuffers), 0, sys.EditorBufferSize);
    std::memset(&editor_state, 0, sizeof editor_state);
    for (int k = 0; k < buffer_count; ++k) reset_buffer_record(k, sys.EditorBuffers + initial_capacity * uint32_t(k));
    editor_state.used = initial_capacity * buffer_count;
    editor_state.current = 0;
    editor_state.insert_mode = flag_on;
    // Comes last because it needs the current buffer and its record in place.
    load_line();
}

bool make_room(uint32_t n) {
    BufferRecord& b = current_buffer();
    // The strict comparison keeps at least one byte spare. A fresh buffer of size 3 and capacity
    // 16 takes 12 more bytes in place, but 13 make it grow.
    if (uint64_t(b.size) + n < b.capacity) {
        b.size += n;
        return true;
    }
    if (!room_for(n) && !swap_out_until_room(n)) {
        dialogs.show_message(msg_memory_full);
        display.memory_full();
        return false;
    }
    // The smallest step of 1024 that gives at least n more bytes.
    uint32_t new_capacity = (b.capacity + n + capacity_step - 1) / capacity_step * capacity_step;
    // For that fresh buffer and n = 13, (16 + 13 + 1023) / 1024 gives 1, so the capacity becomes
    // 1024, growth is 1008 and used goes from 640 to 1648.
    uint32_t growth = new_capacity - b.capacity;
    move_following_texts(editor_state.current, int32_t(growth));
    b.capacity = new_capacity;
    editor_state.used += growth;
    b.size += n;
    display.size_changed();
    return true;
}

void release_buffer_memory(int k) {
    BufferRecord& b = buffer(k);
    uint32_t freed = b.capacity - initial_capacity;
    // The later texts slide down over everything past the first 16 bytes, so whatever must survive
    // has to be copied out before this call.
    if (freed) move_following_texts(k, -int32_t(freed));
    b.capacity = initial_capacity;
    editor_state.used -= freed;
    write_empty_text(b.text);
    b.size = empty_text_size;
}

}  // namespace kalvo::editor
