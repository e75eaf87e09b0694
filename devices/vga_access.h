// How the drivers reach the adapter: its index/data register pairs through
// the port decoder, and the video memory through the VGA's data path, as a
// processor access at the graphics window does. An address is formed as
// the hardware sees it (page start + a 16-bit offset); a byte past the
// 64 KB window is not the adapter's and is dropped, as on the bus, so no
// drawing ever writes outside the video memory.
#pragma once
#include <cstdint>

#include "platform/devices/io_ports.h"
#include "platform/devices/vga_memory.h"
#include "platform/devices/vga_registers.h"
#include "platform/process/memory_map.h"

namespace kalvo::vga {

// Graphics controller and sequencer registers the drivers program.
constexpr uint8_t set_reset = 0, enable_set_reset = 1, colour_compare = 2, function = 3,
                  read_map = 4, mode = 5, dont_care = 7, bit_mask = 8;
constexpr uint8_t map_mask = 2;
constexpr uint8_t write_mode_2 = 0x02, write_mode_3 = 0x03, read_mode_1 = 0x08;

inline void gc(uint8_t index, uint8_t value) {
    platform::port_out(platform::vga_port::graphics_index, uint32_t(value) << 8 | index, 2);
}
inline void seq(uint8_t index, uint8_t value) {
    platform::port_out(platform::vga_port::sequencer_index, uint32_t(value) << 8 | index, 2);
}

// The window offset of page start + offset, or -1 outside the window.
inline int32_t window_offset(uint32_t page, uint16_t offset) {
    uint32_t a = page + offset - platform::graphics_memory_base;
    return a < platform::graphics_memory_size ? int32_t(a) : -1;
}
inline uint8_t read(uint32_t page, uint16_t offset) {
    int32_t a = window_offset(page, offset);
    return a < 0 ? 0xFF : platform::vga_memory_read(uint32_t(a));
}
inline void write(uint32_t page, uint16_t offset, uint8_t value) {
    int32_t a = window_offset(page, offset);
    if (a >= 0) platform::vga_memory_write(uint32_t(a), value);
}

}  // namespace kalvo::vga
