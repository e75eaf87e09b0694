/*
 * Maps key codes to editor commands through one constant table and a linear lookup. Each entry
 * pairs a code with a handler and an argument, so that one handler can serve many keys, as
 * cmd_select_buffer does for forty. command_for only returns the entry and runs nothing; calling
 * the handler is left to its caller. The table is never written, so lookups depend on no earlier
 * call.
 */
#include "editor/command_keys.h"

#include "editor/comment_templates.h"
#include "editor/editor_pages.h"
#include "editor/macro_prompt.h"
#include "editor/scrap_commands.h"
#include "editor/search_commands.h"
#include "editor/word_navigation.h"

namespace kalvo::editor {
namespace {

// grey goes with keys that exist twice, in the cursor block and on the keypad; a plain entry
// accepts its exact code alone.
constexpr uint16_t grey = 1, plain = 0;
constexpr uint8_t grey_bit = 0x80;

}  // namespace

// In the function key rows the high byte tells the modifier: 1 for none, 2 for Shift, 4 for Ctrl,
// 8 for Alt. Their argument is the buffer index from 0, one less than the number shown, so F1
// carries 0 and Alt+F10 carries 39. Adding a key means raising command_key_count too, since the
// array has room for exactly that many entries and the closing one. Commands still to come point
// to cmd_not_implemented, so their keys are found like the others instead of giving nullptr.
const CommandKey command_keys[command_key_count + 1] = {
    {0x014B, grey, cmd_left, 0},
    {0x014D, grey, cmd_right, 0},
    {0x044B, grey, cmd_word_left, 0},
    {0x044D, grey, cmd_word_right, 0},
    {0x0148, grey, cmd_up, 0},
    {0x0248, grey, cmd_up, 0},
    {0x0150, grey, cmd_down, 0},
    {0x0250, grey, cmd_select_down, 0},
    {0x0149, grey, cmd_page_up, 0},
    {0x0151, grey, cmd_page_down, 0},
    {0x0448, grey, cmd_scroll_up, 0},
    {0x0450, grey, cmd_scroll_down, 0},
    {0x0449, grey, cmd_window_top, 0},
    {0x0451, grey, cmd_window_bottom, 0},
    {0x0147, grey, cmd_home, 0},
    {0x014F, grey, cmd_end, 0},
    {0x0447, grey, cmd_text_begin, 0},
    {0x044F, grey, cmd_text_end, 0},
    {0x000D, plain, cmd_enter, 0},
    {0x081C, grey, cmd_goto_line, 0},
    {0x041C, grey, cmd_word_navigation, 0},
    {0x021C, grey, cmd_comment_field, 0},
    {0x0009, plain, cmd_tab, 0},
    {0x0152, grey, cmd_toggle_insert, 0},
    {0x0153, grey, cmd_delete, 0},
    {0x0008, plain, cmd_backspace, 0},
    {0x0452, grey, cmd_delete_to_end, 0},
    {0x0453, grey, cmd_delete_word, 0},
    {0x0853, grey, cmd_delete_line, 0},
    {0x0852, grey, cmd_insert_line, 0},
    {0x0848, grey, cmd_not_implemented, 0},  // join line
    {0x0850, grey, cmd_not_implemented, 0},  // break line
    {0x000C, plain, cmd_load, 0},
    {0x0013, plain, cmd_save, 0},
    {0x0016, plain, cmd_save_as, 0},
    {0x0015, plain, cmd_save_all, 0},
    {0x0002, plain, cmd_not_implemented, 0},  // save block in file
    {0x000E, plain, cmd_not_implemented, 0},  // insert a file
    {0x0014, plain, cmd_abort, 0},
    {0x0011, plain, cmd_quit, exit_leave},
    {0x0018, plain, cmd_quit, exit_leave_and_load},
    // F1 .. F10: buffers 1 .. 10
    {0x013B, plain, cmd_select_buffer, 0},
    {0x013C, plain, cmd_select_buffer, 1},
    {0x013D, plain, cmd_select_buffer, 2},
    {0x013E, plain, cmd_select_buffer, 3},
    {0x013F, plain, cmd_select_buffer, 4},
    {0x0140, plain, cmd_select_buffer, 5},
    {0x0141, plain, cmd_select_buffer, 6},
    {0x0142, plain, cmd_select_buffer, 7},
    {0x0143, plain, cmd_select_buffer, 8},
    {0x0144, plain, cmd_select_buffer, 9},
    // Shift+F1 .. Shift+F10: buffers 11 .. 20
    {0x0254, plain, cmd_select_buffer, 10},
    {0x0255, plain, cmd_select_buffer, 11},
    {0x0256, plain, cmd_select_buffer, 12},
    {0x0257, plain, cmd_select_buffer, 13},
    {0x0258, plain, cmd_select_buffer, 14},
    {0x0259, plain, cmd_select_buffer, 15},
    {0x025A, plain, cmd_select_buffer, 16},
    {0x025B, plain, cmd_select_buffer, 17},
    {0x025C, plain, cmd_select_buffer, 18},
    {0x025D, plain, cmd_select_buffer, 19},
    // Ctrl+F1 .. Ctrl+F10: buffers 21 .. 30
    {0x045E, plain, cmd_select_buffer, 20},
    {0x045F, plain, cmd_select_buffer, 21},
    {0x0460, plain, cmd_select_buffer, 22},
    {0x0461, plain, cmd_select_buffer, 23},
    {0x0462, plain, cmd_select_buffer, 24},
    {0x0463, plain, cmd_select_buffer, 25},
    {0x0464, plain, cmd_select_buffer, 26},
    {0x0465, plain, cmd_select_buffer, 27},
    {0x0466, plain, cmd_select_buffer, 28},
    {0x0467, plain, cmd_select_buffer, 29},
    // Alt+F1 .. Alt+F10: buffers 31 .. 40
    {0x0868, plain, cmd_select_buffer, 30},
    {0x0869, plain, cmd_select_buffer, 31},
    {0x086A, plain, cmd_select_buffer, 32},
    {0x086B, plain, cmd_select_buffer, 33},
    {0x086C, plain, cmd_select_buffer, 34},
    {0x086D, plain, cmd_select_buffer, 35},
    {0x086E, plain, cmd_select_buffer, 36},
    {0x086F, plain, cmd_select_buffer, 37},
    {0x0870, plain, cmd_select_buffer, 38},
    {0x0871, plain, cmd_select_buffer, 39},
    {0x0005, plain, cmd_buffer_list, 0},
    {0x0145, plain, cmd_set_mark, 0},
    {0x0245, plain, cmd_set_mark, 1},
    {0x0445, plain, cmd_set_mark, 2},
    {0x0845, plain, cmd_set_mark, 3},
    {0x0146, plain, cmd_goto_mark, 0},
    {0x0246, plain, cmd_goto_mark, 1},
    {0x0446, plain, cmd_goto_mark, 2},
    {0x0846, plain, cmd_goto_mark, 3},
    {0x014C, plain, cmd_help_page, 0},
    {0x014A, plain, cmd_copy_selection, 0},
    {0x014E, plain, cmd_paste, 0},
    {0x0137, plain, cmd_copy_line, 0},
    {0x01B5, plain, cmd_cut_line, 0},
    {0x0006, plain, cmd_find, 0},
    {0x0012, plain, cmd_not_implemented, 0},  // replace
    {0x0001, plain, cmd_last_find, 0},
    {0x0003, plain, cmd_macro_learn, 0},
    {0x0019, plain, cmd_file_header, 0},
    {0x001A, plain, cmd_word_header, 0},
    {0, 0, nullptr, 0},
};

const CommandKey* command_for(uint16_t code) {
    // Clears bit 7 of the low byte and leaves the high byte, and so the modifier, alone: 0x01CB
    // becomes 0x014B, which matches the cmd_left entry. The original code is kept for the exact
    // comparison, because a plain entry may itself have that bit set, as 0x01B5 for cmd_cut_line
    // does.
    uint16_t without_grey = uint16_t(code & ~grey_bit);
    // The first match wins, so an entry placed earlier takes precedence if two could accept the
    // same code. The loop stops at code 0 before comparing it, so looking up 0 gives nullptr and
    // never the closing entry with its null handler.
    for (const CommandKey* e = command_keys; e->code != 0; ++e)
        if (e->code == code || (e->grey == grey && e->code == without_grey)) return e;
    // A key without an entry is an ordinary result, not an error, so the caller must test for
    // nullptr before using the handler.
    return nullptr;
}

}  // namespace kalvo::editor
