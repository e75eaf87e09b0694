#include "editor/line_insertion.h"

#include <cstring>

#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/command_support.h"
#include "editor/source_positions.h"

namespace kalvo::editor {

uint32_t open_gap(uint32_t offset, uint32_t n) {
    BufferRecord& b = current_buffer();
    uint32_t old_size = b.size;
    // Making room may move this text (a buffer before it swapped out): the
    // addresses are read afterwards.
    if (!make_room(n)) return none;
    uint32_t gap = b.text + offset, end = b.text + old_size;
    std::memmove(at(gap + n), at(gap), end - gap);
    return gap;
}

void lines_inserted(uint32_t l, uint32_t d) {
    current_buffer().line_count += d;
    adjust_source_positions(l, int32_t(d));
    drop_selection();
    set_modified();
}

}  // namespace kalvo::editor
