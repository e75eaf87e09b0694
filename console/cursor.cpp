#include "console/cursor.h"

#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"

namespace kalvo {
namespace {

// The state record's character height in scan lines (a word at 23h).
constexpr int state_char_height = 0x23;

enum CursorShape : int32_t { hidden = 0, underline = 1, block = 2 };

}  // namespace

ScreenXY cursor_position() {
    ctrl_break_off();
    ScreenXY at = bios_cursor();
    ctrl_break_restore();
    return at;
}

void set_cursor_position(int32_t x, int32_t y) {
    ctrl_break_off();
    bios_set_cursor(x, y);
    ctrl_break_restore();
}

// Shapes in scan lines of the current character height h: hidden starts
// and ends below the cell (h + 1), the underline is the cell's two bottom
// lines, the block all of them.
void word_cursor() {
    check_params(1);
    int32_t shape = pop_param();
    if (shape != hidden && shape != underline && shape != block) return;
    ctrl_break_off();
    const uint8_t* state = bios_video_state();
    int h = state[state_char_height] | state[state_char_height + 1] << 8;
    if (shape == hidden) bios_set_cursor_shape(uint8_t(h + 1), uint8_t(h + 1));
    if (shape == underline) bios_set_cursor_shape(uint8_t(h - 2), uint8_t(h - 1));
    if (shape == block) bios_set_cursor_shape(0, uint8_t(h - 1));
    ctrl_break_restore();
}

void word_goto_xy() {
    check_params(2);
    int32_t y = param(0), x = param(1);
    sys.ForthParamSp += 8;
    set_cursor_position(x, y);
}

void word_goto_x() {
    check_params(1);
    int32_t x = pop_param();
    ctrl_break_off();
    bios_set_cursor(x, bios_cursor().y);
    ctrl_break_restore();
}

void word_goto_y() {
    check_params(1);
    int32_t y = pop_param();
    ctrl_break_off();
    bios_set_cursor(bios_cursor().x, y);
    ctrl_break_restore();
}

void word_where_xy() {
    ScreenXY at = cursor_position();
    check_room(2);
    push_param(at.x);
    push_param(at.y);
}

void word_where_x() {
    int32_t x = cursor_position().x;
    check_room(1);
    push_param(x);
}

void word_where_y() {
    int32_t y = cursor_position().y;
    check_room(1);
    push_param(y);
}

}  // namespace kalvo
