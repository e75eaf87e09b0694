/*
 * These word bodies move cells from the parameter stack to the current mode's drivers. Each one
 * checks the stack depth before reading, narrows the cells to 16-bit coordinates and 8-bit
 * colours, drops them and calls through the shared graphics state. Clipping happens only in the
 * box word; pixels and lines reach the drivers with the coordinates as given.
 */
#include "devices/graphics_words.h"

#include <array>

#include "console/screen_modes.h"
#include "console/video_services.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"

namespace kalvo {
namespace {

// Keeps the low 16 bits as a signed number, so a cell of 65535 becomes -1.
int16_t coordinate(int32_t cell) { return int16_t(cell); }
uint8_t colour_of(int32_t cell) { return uint8_t(cell); }

// Takes n cells, deepest first, as 16-bit coordinates.
template <int n>
std::array<int16_t, n> take_coordinates() {
    check_params(n);
    std::array<int16_t, n> v;
    // param(0) is the top cell, so with n = 4 the deepest one, param(3), lands in v[0].
    for (int i = 0; i < n; ++i) v[size_t(i)] = coordinate(param(uint32_t(n - 1 - i)));
    sys.ForthParamSp += 4 * n;
    return v;
}

}  // namespace

void word_800x600x16() {
    check_params(1);
    uint8_t mode = uint8_t(pop_param());
    select_graphics_mode(graphics_modes[7], mode);
}

void word_clear() {
    check_params(1);
    uint8_t colour = colour_of(pop_param());
    ctrl_break_off();
    graphics.drivers.clear(colour);
    bios_set_cursor(0, 0);
    ctrl_break_restore();
}

void word_select_gpage() {
    check_params(1);
    select_drawing_page(pop_param());
}

void word_clip() {
    auto [x0, y0, x1, y1] = take_coordinates<4>();
    graphics.clip = ClipRect{x0, y0, x1, y1};
}

void word_set_pixel() {
    auto [x, y, colour] = take_coordinates<3>();
    graphics.drivers.set_pixel(x, y, colour_of(colour));
}

void word_get_pixel() {
    // Two cells go in and one comes out: one is dropped and the colour overwrites the other.
    check_params(2);
    int16_t x = coordinate(param(1)), y = coordinate(param(0));
    uint8_t colour = graphics.drivers.get_pixel(x, y);
    sys.ForthParamSp += 4;
    param(0) = colour;
}

void word_line() {
    auto [x1, y1, x2, y2, colour] = take_coordinates<5>();
    graphics.drivers.line(x1, y1, x2, y2, colour_of(colour));
}

void word_hline() {
    auto [y, x1, x2, colour] = take_coordinates<4>();
    graphics.drivers.line(x1, y, x2, y, colour_of(colour));
}

void word_vline() {
    auto [x, y1, y2, colour] = take_coordinates<4>();
    graphics.drivers.line(x, y1, x, y2, colour_of(colour));
}

void word_box() {
    check_params(6);
    int16_t x1 = coordinate(param(5)), y1 = coordinate(param(4)), x2 = coordinate(param(3)),
            y2 = coordinate(param(2));
    uint8_t colour = colour_of(param(1));
    int32_t fill = param(0);
    sys.ForthParamSp += 24;
    // The corners may come in any order, but the tests and clamps below need x1 <= x2 and y1 <=
    // y2.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const ClipRect& c = graphics.clip;
    if (x1 > c.x1 || x2 < c.x0 || y1 > c.y1 || y2 < c.y0 || fill == 0) return;
    // With a clip rectangle of 0 to 319 across, a box from -10 to 400 is cut to 0 to 319.
    if (x1 < c.x0) x1 = c.x0;
    if (x2 > c.x1) x2 = c.x1;
    if (y1 < c.y0) y1 = c.y0;
    if (y2 > c.y1) y2 = c.y1;
    // A box can take a minute (16-bit corners and an opened clip
    // rectangle): a break pressed meanwhile is taken between two rows,
    // where the drivers have put the registers back.
    for (int y = y1; y <= y2; ++y) {
        ctrl_break_off();
        // y is an int, so a box reaching down to 32767 still ends; a 16-bit counter could not pass
        // that row.
        graphics.drivers.line(x1, int16_t(y), x2, int16_t(y), colour);
        ctrl_break_restore();
    }
}

void gen_grows_value(SystemAsm& a) { gen_value(a, var_grows); }
void gen_gcols_value(SystemAsm& a) { gen_value(a, var_gcols); }
void gen_gcolors_value(SystemAsm& a) { gen_value(a, var_gcolors); }
void gen_gpages_value(SystemAsm& a) { gen_value(a, var_gpages); }

}  // namespace kalvo
