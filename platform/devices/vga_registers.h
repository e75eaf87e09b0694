// The VGA's register files on the hosted PC: the sequencer, the graphics
// controller, the attribute controller and the DAC as their ports leave
// them, and input status 1.
//
// Input status 1 follows a 70 Hz VGA frame (400 lines of 449, 31.8 us each)
// from the monotonic clock: bit 0 (display disabled) is set in every
// horizontal blank and through the vertical blank, bit 3 (vertical retrace)
// in two lines of each vertical blank. Both toggle, so code that waits for
// them or counts polls of a blank period ends.
#pragma once
#include <cstdint>

namespace kalvo::platform {

namespace vga_port {
constexpr uint16_t attribute = 0x3C0, attribute_read = 0x3C1, sequencer_index = 0x3C4,
                   sequencer_data = 0x3C5, dac_read_index = 0x3C7, dac_write_index = 0x3C8,
                   dac_data = 0x3C9, graphics_index = 0x3CE, graphics_data = 0x3CF,
                   input_status = 0x3DA;
}  // namespace vga_port

// Input status 1 bits.
constexpr uint8_t vga_display_disabled = 0x01;
constexpr uint8_t vga_vertical_retrace = 0x08;

// The VGA's register files as the ports left them, for the graphics code.
struct VgaRegisters {
    // Register counts of the VGA: sequencer 0..4, graphics controller 0..8,
    // attribute controller 0..14h; the arrays cover the decoded index bits.
    static constexpr int sequencer_count = 5, graphics_count = 9, attribute_count = 21;
    static constexpr int dac_entries = 256;
    uint8_t sequencer_index;
    uint8_t sequencer[8];
    uint8_t graphics_index;
    uint8_t graphics[16];
    uint8_t attribute_index;  // with bit 5, palette address source
    bool attribute_expects_index;
    uint8_t attribute[32];
    uint8_t dac_write_index;
    uint8_t dac_read_index;
    uint8_t dac_component;  // 0..2: red, green, blue of the entry in transfer
    uint8_t dac_state;      // 0 after a write index, 3 after a read index
    uint8_t dac_pending[3];
    uint8_t dac[dac_entries][3];  // red, green, blue, 6 bits each
    // The CRT controller: only the start address (0Ch high, 0Dh low) and
    // the offset (13h) matter to the picture here. Its ports (3D4h/3D5h) are
    // not decoded; the BIOS sets the start when it selects a display page.
    uint8_t crtc[32];
    // The picture the mode's timing produces (what the CRT controller's
    // other registers would say): the scan-out kind and the visible size.
    enum Scanout : uint8_t { text, planar, linear } scanout;
    uint16_t width, height;
};

// CRT controller registers read by the scan-out.
constexpr int crtc_start_high = 0x0C, crtc_start_low = 0x0D, crtc_offset = 0x13;

const VgaRegisters& vga_registers();

// Sets the sequencer, graphics controller, attribute controller, CRT controller and DAC as
// the VGA BIOS leaves them after setting the mode: the text modes (0..3, 7),
// 0Dh, 0Eh, 10h, 11h, 12h, 13h and the 800x600 16-colour mode 6Ah. Any
// other mode gets the text mode's registers.
void vga_load_mode_defaults(uint8_t mode);

// The CRT controller's start address: the plane offset of the displayed
// page's first byte.
void vga_set_display_start(uint16_t offset);
uint16_t vga_display_start();

// Input status 1 at this moment.
uint8_t vga_input_status();

// The ports 3C0h..3CFh and 3DAh, for the port decoder (io_ports.h); the
// VGA ports without a register here read all ones and ignore writes.
uint8_t vga_read(uint16_t port);
void vga_write(uint16_t port, uint8_t value);

}  // namespace kalvo::platform
