// The emulated VGA colour adapter and its BIOS (interrupt 10h). The screen
// memory is the real text memory at 0xB8000: what the BIOS writes there is
// what direct-video code and the bracketed fetch words see, and what the front
// ends show.
//
// Geometry. The text modes have 400 scan lines; the ROM fonts give 25 rows
// (8x16, the default), 28 rows (8x14) or 50 rows (8x8). Pages lie at a fixed
// distance in the 32 KB: the page's cells (rows x columns x 2 bytes) rounded
// up to 256 bytes, as the VGA BIOS places them, so 80x25 pages are 4096 bytes
// apart (8 pages), 80x28 pages 4608 (7 pages) and 80x50 pages 8192 (4 pages).
// Besides the VGA's text modes 0..3 there is one wider, as SVGA adapters
// had it: mode 23h, 132x25 (6656-byte pages, 4 of them; 132x28 and 132x50
// with the smaller fonts, 4 and 2 pages).
//
// Graphics modes: the BIOS keeps their character grid (columns and rows of
// the mode's font) in the text memory too, so that teletype output, the
// cursor and the screen dump still follow the text, and draws the glyphs
// into the graphics memory too (graphics_text.h), as the VGA BIOS does.
#pragma once
#include <cstdint>

#include "platform/process/register_image.h"

namespace kalvo::platform {

constexpr int video_max_pages = 8;      // the BDA keeps 8 cursor positions
constexpr uint16_t video_blank = 0x0720;  // blank, LightGray on Black

struct VideoGeometry {
    uint8_t mode;         // BIOS mode number
    bool text;            // a text mode: hardware cursor, loadable ROM fonts
    uint8_t cols, rows;
    uint8_t char_height;  // scan lines per character row
    uint8_t pages;        // display pages of the mode
    uint16_t page_bytes;  // distance between pages in the text memory
};

struct CursorPos {
    uint8_t x, y;
};

// Mode 3: 80x25, 8 pages of blanks with attribute 0x07, every page's cursor
// at (0, 0), page 0 active.
//
// Every mode set and font load gives the cursor the underline shape in real
// scan lines (start h-2, end h-1 for a character height h: 0x0E0F in 80x25),
// and AH=01h stores the lines as given: this BIOS does no cursor emulation,
// so AH=03h reports what is shown.
void video_init();

// The interrupt 10h dispatcher. Functions that name a page take it in BH.
void video_int10(RegImage& r);

// Teletype output (AH=0Eh) on the active page.
void video_teletype(uint8_t ch);

// What the adapter holds; the front ends read these from their own thread.
VideoGeometry video_geometry();
uint8_t video_active_page();
CursorPos video_cursor(uint8_t page);  // page 0..7
uint16_t video_cursor_shape();         // start line << 8 | end line (AH=01h CX)
bool video_cursor_visible();           // by the shape; never in graphics modes
bool video_cursor_is_block();          // more than half the character height
// The cells of a page (character low byte, attribute high byte); null for a
// page the mode does not have.
volatile uint16_t* video_page_cells(uint8_t page);

// The displayed page as a front end draws it. Read from another thread (or
// a signal handler) while a mode changes, the values may mix two geometries:
// cells is null when they do not fit the text memory; ask again later.
struct VideoView {
    VideoGeometry geometry;
    uint8_t page;
    CursorPos cursor;
    bool cursor_visible, cursor_block;
    volatile uint16_t* cells;  // geometry.rows x geometry.cols
};
VideoView video_displayed_view();

// The BIOS functions behind the dispatcher, for callers that have no register
// image. A page the mode does not have makes them do nothing.
void video_set_mode(uint8_t al);  // AH=00h: bit 7 keeps the memory
void video_set_cursor_shape(uint16_t cx);
void video_set_cursor(uint8_t page, uint8_t x, uint8_t y);
void video_select_page(uint8_t page);
// AH=06h/07h on the active page: a window from (left, top) to (right,
// bottom), moved by lines rows (0 clears it), the freed rows filled with
// blanks in attr.
void video_scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right);
uint16_t video_read_cell(uint8_t page);  // AH=08h: attribute << 8 | character
// Colours the current mode shows (for the state record).
uint16_t video_mode_colours();
// AH=09h (attr >= 0) and 0Ah (attr < 0: keep the cells' attributes): count
// copies from the cursor on, the cursor stays.
void video_write_cells(uint8_t page, uint8_t ch, int attr, uint16_t count);
// One character of teletype output on a page: CR, LF, BS and BEL act, any
// other byte is written (with attr when attr >= 0, else keeping the cell's
// attribute) and the cursor advances, wrapping and scrolling the page.
void video_put_char(uint8_t page, uint8_t ch, int attr);
// AH=13h: count characters from s at (x, y) on a page. Mode bit 0: leave the cursor behind the text, else put it back;
// bit 1: s holds character and attribute pairs, else every character gets
// attr. CR, LF, BS and BEL act as in teletype output.
void video_write_string(uint8_t page, uint8_t mode, uint8_t attr, uint8_t x, uint8_t y,
                        const uint8_t* s, uint16_t count);
// AX=1111h/1112h/1114h in text modes: the ROM font of that height. The rows
// become 400 / height; page 0 keeps the rows it still shows, all other cells
// become blanks; page 0 becomes active, cursors are kept within the screen.
void video_load_rom_font(uint8_t char_height);

// Front-end hooks (null for none). text sees every byte that teletype and
// write string put on the screen, on any page, controls included (BS only
// when it moved the cursor); changed runs after every BIOS call that changed the screen,
// the cursor or the mode (once per call of the functions above).
using VideoTextHook = void (*)(uint8_t ch);
using VideoChangeHook = void (*)();
void video_set_hooks(VideoTextHook text, VideoChangeHook changed);

// Runs after every mode set (the mode number, and whether memory was
// cleared), for the graphics adapter.
using VideoModeHook = void (*)(uint8_t mode, bool cleared);
void video_set_mode_hook(VideoModeHook hook);

}  // namespace kalvo::platform
