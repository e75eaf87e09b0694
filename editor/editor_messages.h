// The editor's messages: DOS error codes 2 to 5 as the file services return
// them, and the editor's own codes from 10001.
#pragma once
#include <cstdint>

namespace kalvo::editor {

enum EditorMessage : uint32_t {
    msg_line_too_long = 10001,
    msg_line_separator = 10002,
    msg_control_characters = 10003,
    msg_invalid_number = 10004,
    msg_memory_full = 10005,
    msg_selection_too_big = 10006,
    msg_open_twice = 10007,
};

// The text of a code, or nullptr when the table has none ("Error # " and the
// number are shown then).
const char* message_text(uint32_t code);

}  // namespace kalvo::editor
