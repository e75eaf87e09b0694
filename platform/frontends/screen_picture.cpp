/*
 * Renders the displayed screen into a caller's buffer as RGB rows, top to bottom, from the
 * emulated video state. One entry point picks the text or the graphics path; both turn each pixel
 * into a DAC index and then into three 8-bit bytes. Each path checks the frame limits before it
 * writes a pixel, and a width of 0 in the result means nothing was drawn. The mode description is
 * built separately from that result, so it works for a failed frame too.
 */
#include "platform/frontends/screen_picture.h"

#include <cstddef>

#include "platform/bios/video_bios.h"
#include "platform/devices/vga_memory.h"
#include "platform/devices/vga_registers.h"
#include "platform/frontends/console_font.h"
#include "platform/frontends/screen_write.h"

namespace kalvo::platform {
namespace {

constexpr int attr_mode_control = 0x10, attr_plane_enable = 0x12, attr_colour_select = 0x14;
constexpr uint8_t blink_enable = 0x08, p54_select = 0x80;

// Widens a 6-bit DAC level to 8 bits by repeating its top two bits at the bottom, so that full
// scale stays full: 0x3F gives 0xFF and 0x20 gives 0x82.
uint8_t dac8(uint8_t v) { return uint8_t((v & 0x3F) << 2 | (v & 0x3F) >> 4); }

// A 4-bit colour through the palette registers and colour select.
uint8_t dac_index(const VgaRegisters& r, uint8_t colour) {
    uint8_t entry = r.attribute[colour & 0x0F];
    uint8_t select = r.attribute[attr_colour_select];
    // Bits 4-5 come from colour select instead of the palette entry when p54_select is set. With
    // entry 0x3A and select 0x05 the index is 0x5A if set, 0x7A if clear.
    uint8_t middle = (r.attribute[attr_mode_control] & p54_select) ? uint8_t((select & 0x03) << 4)
                                                                    : uint8_t(entry & 0x30);
    return uint8_t((select & 0x0C) << 4 | middle | (entry & 0x0F));
}

void put(uint8_t* p, const VgaRegisters& r, uint8_t dac) {
    p[0] = dac8(r.dac[dac][0]), p[1] = dac8(r.dac[dac][1]), p[2] = dac8(r.dac[dac][2]);
}

FrameInfo render_text(uint8_t* rgb, const VgaRegisters& r) {
    VideoView v = video_displayed_view();
    const VideoGeometry& g = v.geometry;
    FrameInfo f{g.cols * 8, g.rows * g.char_height, false, g.mode};
    if (!v.cells || f.width > frame_max_width || f.height > frame_max_height) return FrameInfo{0, 0, false, g.mode};
    bool blink = r.attribute[attr_mode_control] & blink_enable;
    for (int row = 0; row < g.rows; ++row) {
        for (int col = 0; col < g.cols; ++col) {
            uint16_t cell = v.cells[row * g.cols + col];
            uint8_t attr = uint8_t(cell >> 8);
            // With blinking enabled, attribute bit 7 is no background bit: 0x9F has background 1,
            // not 9. The glyph is always drawn in its visible phase.
            uint8_t fg = dac_index(r, attr & 0x0F), bg = dac_index(r, blink ? (attr >> 4) & 7 : attr >> 4);
            const uint8_t* glyph = console_glyph(uint8_t(cell), g.char_height);
            for (int line = 0; line < g.char_height; ++line) {
                uint8_t bits = glyph[line];
                uint8_t* p = rgb + ((size_t(row) * g.char_height + line) * f.width + size_t(col) * 8) * 3;
                for (int x = 0; x < 8; ++x, p += 3) put(p, r, (bits & (0x80 >> x)) ? fg : bg);
            }
        }
    }
    return f;
}

FrameInfo render_graphics(uint8_t* rgb, const VgaRegisters& r, uint8_t mode) {
    FrameInfo f{r.width, r.height, true, mode};
    if (f.width > frame_max_width || f.height > frame_max_height) return FrameInfo{0, 0, true, mode};
    uint32_t start = vga_display_start();
    const uint8_t* planes[4] = {vga_plane(0), vga_plane(1), vga_plane(2), vga_plane(3)};
    uint8_t* p = rgb;
    if (r.scanout == VgaRegisters::linear) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x, p += 3) {
                // The mask wraps the address at the end of a plane, which relies on vga_plane_size
                // being a power of two.
                uint32_t offset = (start + uint32_t(y) * uint32_t(f.width) + uint32_t(x)) & (vga_plane_size - 1);
                put(p, r, planes[offset & 3][offset]);
            }
        return f;
    }
    // The line pitch comes from the CRTC, not from the picture's width, so memory lines may be
    // longer than what is shown. An offset of 40 gives 80 bytes, or 640 pixels.
    uint32_t line_bytes = uint32_t(r.crtc[crtc_offset]) * 2;
    uint8_t enabled = r.attribute[attr_plane_enable] & 0x0F;
    uint8_t lookup[16];
    // Disabled planes count as 0 before the palette is applied: with enabled 0x07, colour 0x0F
    // looks up as 0x07.
    for (int c = 0; c < 16; ++c) lookup[c] = dac_index(r, uint8_t(c & enabled));
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x, p += 3) {
            uint32_t offset = (start + uint32_t(y) * line_bytes + uint32_t(x >> 3)) & (vga_plane_size - 1);
            int bit = 7 - (x & 7);
            uint8_t c = uint8_t(((planes[0][offset] >> bit) & 1) | ((planes[1][offset] >> bit) & 1) << 1 |
                                ((planes[2][offset] >> bit) & 1) << 2 | ((planes[3][offset] >> bit) & 1) << 3);
            put(p, r, lookup[c]);
        }
    }
    return f;
}

int hex_digit(int v) { return "0123456789ABCDEF"[v & 15]; }


}  // namespace

FrameInfo render_picture(uint8_t* rgb) {
    const VgaRegisters& r = vga_registers();
    VideoGeometry g = video_geometry();
    if (g.text || r.scanout == VgaRegisters::text) return render_text(rgb, r);
    return render_graphics(rgb, r, g.mode);
}

// Async-signal-safe: no formatting library.
int describe_mode(const FrameInfo& f, char* out, int size) {
    char text[32];
    int n = 0;
    text[n++] = char(hex_digit(f.mode >> 4));
    text[n++] = char(hex_digit(f.mode));
    text[n++] = 'h';
    text[n++] = ' ';
    n += format_decimal(unsigned(f.width), text + n);
    text[n++] = 'x';
    n += format_decimal(unsigned(f.height), text + n);
    // Cuts the text to leave room for the NUL, so size must be at least 1. The returned length
    // excludes the NUL, which lets a caller append at that position.
    if (n >= size) n = size - 1;
    for (int i = 0; i < n; ++i) out[i] = text[i];
    out[n] = 0;
    return n;
}

}  // namespace kalvo::platform
