// The editor's buffers: forty texts that lie back to back in one buffer
// memory (sys.EditorBuffers, the -e size), each described by a 176-byte
// record, and the editor's global state around them.
//
// A text is lines of characters 0x20..0xFF, each followed by CR LF, and one
// end mark 0x1A after the last line; an empty buffer holds CR LF 0x1A. Buffer
// k's text starts where the capacity of buffer k-1 ends, so moving one
// buffer's end moves every later text:
//
//   EditorBuffers                                       + EditorBufferSize
//   | buffer 0 (capacity) | buffer 1 | ... | buffer 39 | free ... |
//                                                     ^ EditorBuffers + used
#pragma once
#include <cstddef>
#include <cstdint>

namespace kalvo::editor {

constexpr int buffer_count = 40;
// What a buffer owns after initialisation and after its memory is released:
// 40 x 16 bytes are the used count of a fresh editor.
constexpr uint32_t initial_capacity = 16;
// Capacities grow in these steps, so typing does not move memory at every key.
constexpr uint32_t capacity_step = 1024;
// CR LF 0x1A.
constexpr uint32_t empty_text_size = 3;
// The longest line: the line buffer's width.
constexpr uint32_t line_max = 132;
constexpr uint8_t end_mark = 0x1A;
constexpr uint8_t cr = 0x0D, lf = 0x0A;
constexpr uint32_t file_name_max = 63;   // characters, the field holds its NUL too
constexpr uint32_t short_name_max = 12;  // an 8.3 DOS name
constexpr int mark_count = 4;
constexpr uint32_t none = 0xFFFFFFFF;
constexpr uint8_t flag_on = 0xFF;

#pragma pack(push, 1)
struct BufferRecord {
    char file_name[file_name_max + 1];    // empty when the buffer has no file
    char short_name[short_name_max + 1];  // after the last "\" or "/"
    uint32_t text;                        // address of the first text byte
    uint32_t size;                        // text bytes, end mark included
    uint32_t capacity;                    // 16, else a multiple of 1024
    uint32_t line_count;
    uint32_t top_line;      // address of the line on the first text row
    uint32_t current_line;  // address of the current line
    uint32_t line_number;   // of the current line, from 0
    uint32_t column;
    uint32_t top_line_number;
    uint32_t horizontal_offset;  // always 0
    uint8_t modified;            // 0xFF when changed since loaded or saved
    uint32_t selection_start;    // first selected line, none
    uint32_t selection_end;      // the line after the last selected one
    uint16_t file_handle;
    uint32_t file_offset;  // where the next read of a load starts
    uint32_t mark_lines[mark_count];
    uint32_t mark_columns[mark_count];
    uint8_t resident;  // 0xFF in the buffer memory, 0 in its temp file
    uint32_t saved_size;
    uint32_t saved_capacity;
    uint8_t reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(BufferRecord) == 176);
static_assert(offsetof(BufferRecord, text) == 77);
static_assert(offsetof(BufferRecord, modified) == 117);
static_assert(offsetof(BufferRecord, resident) == 164);

struct EditorState {
    int32_t current;  // 0..39, shown as 1..40
    uint32_t used;    // the sum of the forty capacities
    // The current line being edited, blank-padded; its length is the column
    // after its last non-blank.
    char line_buffer[line_max];
    uint8_t insert_mode;
    uint32_t scrap_length;
    uint32_t scrap_lines;
    char search_pattern[61];
    uint8_t search_word, search_case, search_all;
};

extern BufferRecord buffer_records[buffer_count];
extern EditorState editor_state;

inline BufferRecord& buffer(int k) { return buffer_records[k]; }
inline BufferRecord& current_buffer() { return buffer_records[editor_state.current]; }
inline uint8_t* at(uint32_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }
// The first byte after the forty capacities.
inline uint32_t buffers_end() { return buffer(buffer_count - 1).text + buffer(buffer_count - 1).capacity; }

}  // namespace kalvo::editor
