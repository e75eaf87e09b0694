/*
 * Breaks each port access into single bytes and routes each byte by its own port number, so one
 * wide access can reach several devices.
 */
#include "platform/devices/io_ports.h"

#include "platform/devices/irq.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/vga_registers.h"

namespace kalvo::platform {
namespace {

constexpr uint16_t pic_master = 0x20, pic_slave = 0xA0;

// Clearing bit 0 lets one comparison cover a controller's port pair: 21h becomes 20h, A1h becomes
// A0h.
bool is_pic(uint16_t port) { return (port & ~1u) == pic_master || (port & ~1u) == pic_slave; }
bool is_vga(uint16_t port) {
    return (port >= vga_port::attribute && port <= vga_port::graphics_data) ||
           port == vga_port::input_status;
}

uint8_t in_byte(uint16_t port) {
    if (port == kbd_data_port) return kbd_read_data();
    if (is_pic(port)) return pic_read(port);
    if (is_vga(port)) return vga_read(port);
    return 0xFF;
}

void out_byte(uint16_t port, uint8_t value) {
    if (is_pic(port)) pic_write(port, value);
    else if (is_vga(port)) vga_write(port, value);
}

// Any width but 1 or 2, even 0 or 3, counts as 4, so shifts stay at 24 or less.
int clamp_width(int width) { return width == 1 || width == 2 ? width : 4; }

}  // namespace

uint32_t port_in(uint16_t port, int width_bytes) {
    int width = clamp_width(width_bytes);
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint32_t(in_byte(uint16_t(port + i))) << (8 * i);
    return v;
}

void port_out(uint16_t port, uint32_t value, int width_bytes) {
    int width = clamp_width(width_bytes);
    // Ascending order matters: a word to 3C4h must set the index before its high byte reaches 3C5h
    // as data.
    for (int i = 0; i < width; ++i) out_byte(uint16_t(port + i), uint8_t(value >> (8 * i)));
}

}  // namespace kalvo::platform
