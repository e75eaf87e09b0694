// The video BIOS calls of the console (interrupt 10h), each with the page
// held in page# (kernel/bios_output.h) where the function takes one. The
// callers hold Ctrl-Break off around them; positions, counts and pages go
// to the BIOS as they are (its own limits keep every write on the screen).
#pragma once
#include <cstdint>

namespace kalvo {

struct ScreenXY {
    int32_t x, y;
};

void bios_set_cursor(int32_t x, int32_t y);  // AH=02h
ScreenXY bios_cursor();                      // AH=03h
uint16_t bios_read_cell();                   // AH=08h at the cursor: attribute << 8 | character
// AH=09h: count copies of ch in attr from the cursor on; the cursor stays.
void bios_write_cells(uint8_t ch, uint8_t attr, int32_t count);
// AH=13h: count characters at the low-memory address text, at (x, y) in
// attr; move_cursor leaves the cursor behind them, else where it was.
void bios_write_string(uint32_t text, int32_t count, uint8_t attr, int32_t x, int32_t y, bool move_cursor);
void bios_select_page(uint8_t page);   // AH=05h
// AH=06h (up) or 07h (down): the window of rows top..bottom, columns
// left..right moves by lines rows, the freed rows blank in attr.
void bios_scroll(bool up, uint8_t lines, uint8_t attr, int32_t top, int32_t left, int32_t bottom, int32_t right);
void bios_set_mode(uint8_t mode);      // AH=00h
uint8_t bios_mode();                   // AH=0Fh: the mode number
uint8_t bios_columns();                // AH=0Fh: the columns
uint8_t bios_last_row();               // AX=1130h: the last row number
void bios_set_cursor_shape(uint8_t start, uint8_t end);  // AH=01h
// AX=1111h, 1112h or 1114h: the ROM font of that function into block 0.
void bios_load_rom_font(uint8_t function);
// AH=1Bh: the functionality and state record into the video-state buffer,
// which is returned.
const uint8_t* bios_video_state();

}  // namespace kalvo
