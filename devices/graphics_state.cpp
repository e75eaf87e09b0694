/*
 * Keeps the one graphics state that drawing goes through and switches it between modes. After a
 * reset the driver table holds functions that raise an error, so a drawing call made before a mode
 * is selected never meets a null pointer. Selecting a mode replaces the record, drawing page, clip
 * rectangle and drivers together, and a hook lets the drawing page follow later page changes.
 */
#include "devices/graphics_state.h"

#include "console/screen_modes.h"
#include "console/screen_pages.h"
#include "console/video_services.h"
#include "devices/blanking.h"
#include "devices/graphics_drivers.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"

namespace kalvo {
namespace {

constexpr uint32_t vga_window = 0xA0000;

constexpr GraphicsMode record(uint16_t page_size, uint16_t pixels_per_byte, uint16_t bytes_per_line,
                              uint16_t width, uint16_t height, uint8_t bits_per_pixel) {
    return GraphicsMode{vga_window, page_size, pixels_per_byte, bytes_per_line, {0, 0},
                        width, height, {}, bits_per_pixel, gmode_copy};
}

[[noreturn]] void not_set() { raise_error(err_graphics_not_set); }
void clear_not_set(uint8_t) { not_set(); }
void set_pixel_not_set(int16_t, int16_t, uint8_t) { not_set(); }
uint8_t get_pixel_not_set(int16_t, int16_t) { not_set(); }
void line_not_set(int16_t, int16_t, int16_t, int16_t, uint8_t) { not_set(); }
uint32_t get_region_not_set(uint32_t, int16_t, int16_t, int32_t, int32_t) { not_set(); }
void put_region_not_set(int16_t, int16_t, uint32_t, bool) { not_set(); }

constexpr GraphicsDrivers no_drivers = {clear_not_set, set_pixel_not_set, get_pixel_not_set,
                                        line_not_set, get_region_not_set, put_region_not_set};

// page> shows a page and makes it the drawing page.
void follow_output_page(int32_t page) { select_drawing_page(page); }

}  // namespace

GraphicsState graphics;

const ModeEntry graphics_modes[8] = {
    {record(0, 8, 40, 320, 200, 4), 0x0D, 16, ModeFamily::planar},
    {record(0, 8, 80, 640, 200, 4), 0x0E, 16, ModeFamily::planar},
    {record(0, 8, 80, 640, 350, 1), 0x0F, 4, ModeFamily::planar},
    {record(32768, 8, 80, 640, 350, 4), 0x10, 16, ModeFamily::planar},
    {record(0, 8, 80, 640, 480, 1), 0x11, 2, ModeFamily::planar},
    {record(0, 8, 80, 640, 480, 4), 0x12, 16, ModeFamily::planar},
    {record(0, 1, 320, 320, 200, 8), 0x13, 256, ModeFamily::linear},
    {record(0, 8, 100, 800, 600, 4), 0, 16, ModeFamily::planar},
};

void graphics_reset() {
    graphics = GraphicsState{};
    // The line above leaves null driver pointers, so the raising ones must follow it.
    graphics.drivers = no_drivers;
    set_drawing_page_hook(follow_output_page);
}

void select_drawing_page(int32_t n) {
    // With a page size of 32768, page 1 starts at 0xA0000 + 0x8000 = 0xA8000; with size 0 every n
    // gives the base.
    graphics.drawing_page = graphics.mode.page_base + uint32_t(n) * graphics.mode.page_size;
}

void select_graphics_mode(const ModeEntry& entry, uint8_t bios_mode_number) {
    ctrl_break_off();
    // When the BIOS mode is already active the switch is skipped, and the current page number
    // survives to choose the drawing page below.
    if (bios_mode() != bios_mode_number) {
        // As SetVideoMode: the text geometry, #gpages and page# follow.
        bios_set_mode(bios_mode_number);
        read_screen_geometry();
        variable_cell(var_page_no) = 0;
    }
    ctrl_break_restore();
    // Copied before the page is selected, because select_drawing_page reads the base and size from
    // here. The copy also puts the write mode back to gmode_copy.
    graphics.mode = entry.record;
    graphics.drawing_page = graphics.mode.page_base;
    if (entry.record.page_size) select_drawing_page(variable_cell(var_page_no));
    const GraphicsMode& m = graphics.mode;
    variable_cell(var_gcols) = m.width;
    variable_cell(var_grows) = m.height;
    variable_cell(var_gcolors) = entry.colours;
    // Both corners are inclusive: 640 x 480 gives 0, 0 to 639, 479.
    graphics.clip = ClipRect{0, 0, int16_t(m.width - 1), int16_t(m.height - 1)};
    graphics.drivers = entry.family == ModeFamily::planar ? planar_drivers : linear_drivers;
    graphics.blanking_count = calibrate_blanking();
}

}  // namespace kalvo
