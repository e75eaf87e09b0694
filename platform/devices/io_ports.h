// The processor's I/O ports on the hosted PC.
//
// Decoded ports:
//   60h          keyboard data (keyboard_controller.h); writes are ignored
//   20h/21h      master interrupt controller, A0h/A1h slave (irq.h)
//   3C0h/3C1h    VGA attribute controller (index/data flip-flop on 3C0h)
//   3C4h/3C5h    VGA sequencer, index and data
//   3CEh/3CFh    VGA graphics controller, index and data
//   3C7h/3C8h/3C9h  VGA DAC read index (read: DAC state), write index, data
//   3DAh         VGA input status 1 (read; also resets the 3C0h flip-flop)
// Any other port reads all ones and ignores writes. A 16- or 32-bit access
// is the byte accesses at port, port + 1, ... as on the ISA bus, so
// "out 3C4h, 0F02h" sets sequencer register 2 to 0Fh. The VGA's ports lead
// to its register files (vga_registers.h).
#pragma once
#include <cstdint>

namespace kalvo::platform {

// width_bytes is 1, 2 or 4.
uint32_t port_in(uint16_t port, int width_bytes);
void port_out(uint16_t port, uint32_t value, int width_bytes);

}  // namespace kalvo::platform
