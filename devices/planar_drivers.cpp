// The planar drivers. Colours reach the planes through the graphics
// controller (set/reset, write modes 2 and 3, the logic function for the
// write mode) and every driver puts the registers it touched back as the
// mode set left them: set/reset 0, enable 0, function copy, write mode 0,
// bit mask FFh, so that nothing leaks into the next word or thread.
#include "devices/graphics_drivers.h"
#include "devices/line_steps.h"
#include "devices/vga_access.h"

namespace kalvo {
namespace {

uint16_t pixel_offset(int x, int y) {
    return uint16_t(y * graphics.mode.bytes_per_line + (uint16_t(x) >> 3));
}
uint8_t pixel_bit(int x) { return uint8_t(0x80 >> (x & 7)); }

void restore_registers() {
    vga::gc(vga::set_reset, 0);
    vga::gc(vga::enable_set_reset, 0);
    vga::gc(vga::function, 0);
    vga::gc(vga::mode, 0);
    vga::gc(vga::bit_mask, 0xFF);
}

// Loads the latches and writes: the bits of mask take the colour in write
// mode 3 (set/reset under the written mask), the others keep the latch.
void write_masked(uint16_t offset, uint8_t mask) {
    (void)vga::read(graphics.drawing_page, offset);
    vga::write(graphics.drawing_page, offset, mask);
}

void planar_clear(uint8_t colour) {
    vga::gc(vga::set_reset, colour & 0x0F);
    vga::gc(vga::enable_set_reset, 0x0F);
    for (uint32_t i = 0; i < 0x10000; ++i) vga::write(graphics.drawing_page, uint16_t(i), 0xFF);
    vga::gc(vga::enable_set_reset, 0);
    vga::gc(vga::set_reset, 0);
}

void planar_set_pixel(int16_t x, int16_t y, uint8_t colour) {
    uint16_t offset = pixel_offset(x, y);
    vga::gc(vga::bit_mask, pixel_bit(x));
    vga::gc(vga::mode, vga::write_mode_2);
    vga::gc(vga::function, graphics.mode.write_mode);
    (void)vga::read(graphics.drawing_page, offset);
    vga::write(graphics.drawing_page, offset, colour);
    vga::gc(vga::bit_mask, 0xFF);
    vga::gc(vga::mode, 0);
    vga::gc(vga::function, 0);
}

uint8_t planar_get_pixel(int16_t x, int16_t y) {
    uint16_t offset = pixel_offset(x, y);
    uint8_t bit = pixel_bit(x), colour = 0;
    for (int plane = 3; plane >= 0; --plane) {
        vga::gc(vga::read_map, uint8_t(plane));
        colour = uint8_t(colour << 1 | ((vga::read(graphics.drawing_page, offset) & bit) ? 1 : 0));
    }
    vga::gc(vga::read_map, 0);
    return colour;
}

// A horizontal run in write mode 0 with the colour on every plane through
// set/reset: a left-edge mask, whole bytes, a right-edge mask.
void horizontal_run(int x1, int x2, int y) {
    if (x2 < x1) std::swap(x1, x2);
    int first = x1 >> 3, last = x2 >> 3;
    uint8_t left = uint8_t(0xFF >> (x1 & 7)), right = uint8_t(0xFF << (7 - (x2 & 7)));
    uint16_t row = uint16_t(y * graphics.mode.bytes_per_line);
    if (first == last) {
        vga::gc(vga::bit_mask, left & right);
        write_masked(uint16_t(row + first), 0xFF);
    } else {
        vga::gc(vga::bit_mask, left);
        write_masked(uint16_t(row + first), 0xFF);
        vga::gc(vga::bit_mask, 0xFF);
        for (int b = first + 1; b < last; ++b) write_masked(uint16_t(row + b), 0xFF);
        vga::gc(vga::bit_mask, right);
        write_masked(uint16_t(row + last), 0xFF);
    }
}

void planar_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    vga::gc(vga::set_reset, colour & 0x0F);
    vga::gc(vga::function, graphics.mode.write_mode);
    if (y1 == y2) {
        vga::gc(vga::enable_set_reset, 0x0F);
        horizontal_run(x1, x2, y1);
    } else {
        // Write mode 3: each access writes the colour under the pixels of
        // one byte, which the x-major steps collect along a row.
        vga::gc(vga::mode, vga::write_mode_3);
        int32_t pending = -1;
        uint8_t mask = 0;
        line_steps(x1, y1, x2, y2, [&](int x, int y) {
            uint16_t offset = pixel_offset(x, y);
            if (offset != pending) {
                if (pending >= 0) write_masked(uint16_t(pending), mask);
                pending = offset, mask = 0;
            }
            mask |= pixel_bit(x);
        });
        write_masked(uint16_t(pending), mask);
    }
    restore_registers();
}

}  // namespace

const GraphicsDrivers planar_drivers = {planar_clear, planar_set_pixel, planar_get_pixel,
                                        planar_line, planar_get_region, planar_put_region};

}  // namespace kalvo
