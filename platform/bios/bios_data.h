// The linear view of the hosted PC's memory, for code that reads absolute
// addresses (the bracketed fetch and store words, the BIOS's own fields).
//
// A Linux process cannot map the first 64 KB, so the BIOS data area
// (0x400..0x4FF) is served from here; the graphics window's bytes go
// through the VGA's data path (platform/devices/vga_memory.h); the other
// fixed regions (low memory, the text screen, the high pool) and other mapped memory
// of the process are read and written in place; anything else reads as all
// ones and ignores writes, as a PC bus with nothing behind an address does.
// Accesses are little-endian and may straddle regions byte by byte.
//
// BIOS data area fields kept up to date:
//   0x410 w equipment (FPU, 80x25 colour)   0x413 w 640 KB conventional memory
//   0x449 b video mode                      0x44A w text columns
//   0x44C w page size                       0x44E w active page offset
//   0x450 8 x w cursor column, row          0x460 w cursor end, start line
//   0x462 b active page                     0x463 w CRT controller port 3D4h
//   0x46C d timer ticks since midnight (18.2 Hz, live; writes ignored)
//   0x484 b rows - 1                        0x485 w character height
//   0x498 d event-wait flag pointer         0x49C d event-wait count (live)
//   0x4A0 b event wait armed (bit 0)
// The video services keep their fields current through the setters below.
#pragma once
#include <cstdint>

namespace kalvo::platform {

constexpr uint32_t bios_data_base = 0x400;
constexpr uint32_t bios_data_size = 0x100;

// width_bytes is 1, 2 or 4.
uint32_t linear_read(uint32_t address, int width_bytes);
void linear_write(uint32_t address, uint32_t value, int width_bytes);

void bda_set_video(uint8_t mode, uint16_t columns, uint8_t rows_minus_1, uint8_t active_page);
void bda_set_cursor(uint8_t page, uint8_t column, uint8_t row);
void bda_set_cursor_shape(uint8_t start_line, uint8_t end_line);
void bda_set_char_height(uint8_t lines);

}  // namespace kalvo::platform
