// The graphics words' machine state: the table of modes, the current mode
// with its six drivers, the clip rectangle, the write mode and the blanking
// calibration. Every drawing word reaches the screen through the drivers
// that the last mode word installed; before the first, each raises error
// 118.
#pragma once
#include <cstdint>

namespace kalvo {

// One mode record, 28 bytes, as selecting the mode copies it.
#pragma pack(push, 1)
struct GraphicsMode {
    uint32_t page_base;        // the address of page 0 (0xA0000)
    uint16_t page_size;        // bytes; 0: a single drawing page
    uint16_t pixels_per_byte;  // 8 planar, 1 in 256 colours
    uint16_t bytes_per_line;
    uint16_t unused[2];
    uint16_t width, height;
    uint8_t reserved[8];
    uint8_t bits_per_pixel;    // 4, 1 or 8
    uint8_t write_mode;        // the logic function (gmode_*): copy after a mode word
};
#pragma pack(pop)
static_assert(sizeof(GraphicsMode) == 28);

// The logic unit's functions as the write mode words set them.
constexpr uint8_t gmode_copy = 0x00, gmode_and = 0x08, gmode_or = 0x10, gmode_xor = 0x18;

// The six drivers of a mode. Coordinates are 16-bit values, colours the
// low 8 bits (4 in the planar modes). buffer 0 asks get region for the
// size only.
struct GraphicsDrivers {
    void (*clear)(uint8_t colour);
    void (*set_pixel)(int16_t x, int16_t y, uint8_t colour);
    uint8_t (*get_pixel)(int16_t x, int16_t y);
    void (*line)(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
    uint32_t (*get_region)(uint32_t buffer, int16_t x, int16_t y, int32_t w, int32_t h);
    void (*put_region)(int16_t x, int16_t y, uint32_t buffer, bool palette);
};

struct ClipRect {
    int16_t x0, y0, x1, y1;
};

struct GraphicsState {
    GraphicsMode mode;
    uint32_t drawing_page;  // page base + n x page size
    GraphicsDrivers drivers;
    ClipRect clip;
    uint32_t blanking_count;  // polls; twice one display-disabled period
};

extern GraphicsState graphics;

// The modes the words select, with their BIOS numbers and colours.
enum class ModeFamily : uint8_t { planar, linear };
struct ModeEntry {
    GraphicsMode record;
    uint8_t bios_mode;  // 0: taken from the stack (800 x 600)
    uint16_t colours;
    ModeFamily family;
};
extern const ModeEntry graphics_modes[8];

// Start-up: every driver raises error 118.
void graphics_reset();

// Selects a mode: the BIOS mode if it differs, the record, the values, the
// clip rectangle, the drivers, the blanking calibration.
void select_graphics_mode(const ModeEntry& entry, uint8_t bios_mode_number);

// The drawing page of page n.
void select_drawing_page(int32_t n);

}  // namespace kalvo
