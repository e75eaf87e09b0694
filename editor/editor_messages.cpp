/*
 * Finds message texts by a linear search of a constant table and returns a null pointer for a code
 * that is not in it.
 */
#include "editor/editor_messages.h"

namespace kalvo::editor {
namespace {

struct MessageEntry {
    uint16_t code;
    const char* text;
};

// The texts as the editor has always shown them, the missing parenthesis of
// code 4 included.
constexpr MessageEntry message_table[] = {
    {2, "FileName is invalid or not found."},
    {3, "PathName is invalid or not found."},
    {4, "No handles are available table is full)."},
    {5, "Bad access mode."},
    {uint16_t(msg_line_too_long), "Line too long."},
    {uint16_t(msg_line_separator), "Line separator must be CR-LF."},
    {uint16_t(msg_control_characters), "Control characters non allowed."},
    {uint16_t(msg_invalid_number), "Invalid number."},
    {uint16_t(msg_memory_full), "Buffer memory full."},
    {uint16_t(msg_selection_too_big), "Selection too big to fit inside scrap."},
    {uint16_t(msg_open_twice), "A file can't be open twice."},
    {0, nullptr},
};

}  // namespace

// The text is static, so the caller must not free it. Codes are compared at full width: 75537,
// which is 10001 + 65536, finds nothing.
const char* message_text(uint32_t code) {
    // The entry with code 0 ends the walk, so code 0 yields nullptr.
    for (const MessageEntry* e = message_table; e->code != 0; ++e)
        if (e->code == code) return e->text;
    return nullptr;
}

}  // namespace kalvo::editor
