// The VGA's video memory: four planes of 64 KB behind the graphics
// controller's data path, as a processor access at the graphics window
// (0xA0000) reaches them.
//
// A read loads the four latches from the planes at the offset and returns,
// in read mode 0, the byte of the plane that read map select names, in read
// mode 1 the colour-compare result (a 1 for every pixel whose planes, where
// colour don't care has a 1, equal colour compare). A write goes through the
// write mode (0: the rotated byte, per plane replaced by set/reset where
// enable set/reset has the plane; 2: the byte's low four bits, one per
// plane, as 00h or FFh; 3: set/reset under a bit mask of the rotated byte
// AND the bit-mask register), the logic function with the latch (copy, AND,
// OR, XOR), the bit mask (masked bits keep the latch) and lands in the
// planes that the map mask enables. In chain-4 (mode 13h) the offset's low
// two bits choose the one plane, which keeps the whole offset: the
// 320 x 200 bytes are linear at plane[offset & 3][offset].
//
// The graphics controller's memory map decides whether the window is the
// adapter's: in the text modes (map at 0xB8000) reads of 0xA0000 return all
// ones and writes are lost, as on the card.
#pragma once
#include <cstdint>

namespace kalvo::platform {

constexpr uint32_t vga_plane_size = 0x10000;

// One processor access at an offset of the graphics window (0..0xFFFF).
uint8_t vga_memory_read(uint32_t offset);
void vga_memory_write(uint32_t offset, uint8_t value);

// The planes themselves, for the scan-out and for tests: plane 0..3.
const uint8_t* vga_plane(int plane);
// The latches as the last read left them.
uint32_t vga_latches();

// The firmware's own access to one plane's byte, past the data path (the
// BIOS's text in graphics modes); offsets wrap at 64 KB.
void vga_plane_write(int plane, uint32_t offset, uint8_t value);

// A mode set: the latches are cleared and, unless the mode keeps the memory,
// the planes too.
void vga_memory_reset(bool clear_planes);

}  // namespace kalvo::platform
