// The 256-colour drivers: one byte a pixel at page start + y x 320 + x (a
// 16-bit offset), written through a latch load with the logic function set
// to the write mode, so that XOR, AND and OR apply as in the planar modes.
// The mode has no region drivers.
#include "devices/graphics_drivers.h"
#include "devices/line_steps.h"
#include "devices/vga_access.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"

namespace kalvo {
namespace {

uint16_t pixel_offset(int x, int y) { return uint16_t(y * graphics.mode.bytes_per_line + x); }

void plot(int x, int y, uint8_t colour) {
    uint16_t offset = pixel_offset(x, y);
    (void)vga::read(graphics.drawing_page, offset);
    vga::write(graphics.drawing_page, offset, colour);
}

void linear_clear(uint8_t colour) {
    for (uint32_t i = 0; i < 0x10000; ++i) vga::write(graphics.drawing_page, uint16_t(i), colour);
}

void linear_set_pixel(int16_t x, int16_t y, uint8_t colour) {
    vga::gc(vga::function, graphics.mode.write_mode);
    plot(x, y, colour);
    vga::gc(vga::function, 0);
}

uint8_t linear_get_pixel(int16_t x, int16_t y) { return vga::read(graphics.drawing_page, pixel_offset(x, y)); }

void linear_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    vga::gc(vga::function, graphics.mode.write_mode);
    if (y1 == y2) {
        for (int x = x1 < x2 ? x1 : x2, end = x1 < x2 ? x2 : x1; x <= end; ++x) plot(x, y1, colour);
    } else {
        line_steps(x1, y1, x2, y2, [colour](int x, int y) { plot(x, y, colour); });
    }
    vga::gc(vga::function, 0);
}

uint32_t linear_get_region(uint32_t, int16_t, int16_t, int32_t, int32_t) { raise_error(err_not_implemented); }
void linear_put_region(int16_t, int16_t, uint32_t, bool) { raise_error(err_not_implemented); }

}  // namespace

const GraphicsDrivers linear_drivers = {linear_clear, linear_set_pixel, linear_get_pixel,
                                        linear_line, linear_get_region, linear_put_region};

}  // namespace kalvo
