/*
 * Paints and scrolls character cells directly in the VGA planes. Each call derives a Layout from
 * the current registers and mode geometry, turns cell coordinates into plane offsets, and reads
 * and writes the planes through plane_byte and vga_plane_write. Planar modes hold eight pixels per
 * byte in each of four planes, the linear mode one pixel per offset. In text modes both entry
 * points do nothing.
 */
#include "platform/bios/graphics_text.h"

#include "platform/bios/video_bios.h"
#include "platform/devices/vga_memory.h"
#include "platform/devices/vga_registers.h"

namespace kalvo::platform {
namespace {

VideoGlyphSource glyph_source = nullptr;

struct Layout {
    bool linear;
    uint32_t page_start;   // plane offset of the page
    uint32_t line_bytes;   // per scan line
    uint32_t cell_bytes;   // per character column in a scan line: 1 planar, 8 linear
    int char_height;
};

Layout layout(uint8_t page) {
    const VgaRegisters& r = vga_registers();
    VideoGeometry g = video_geometry();
    Layout l;
    l.linear = r.scanout == VgaRegisters::linear;
    l.line_bytes = l.linear ? r.width : r.width / 8u;
    l.cell_bytes = l.linear ? 8 : 1;
    l.char_height = g.char_height;
    // The same even split of a plane that video_select_page uses for the display start, so the two
    // must change together. With a single page the page number is ignored.
    l.page_start = g.pages > 1 ? page * (vga_plane_size / g.pages) : 0;
    return l;
}

// Offsets past the end of the plane wrap to its start; the mask needs vga_plane_size to be a power
// of two.
uint8_t plane_byte(int plane, uint32_t offset) { return vga_plane(plane)[offset & (vga_plane_size - 1)]; }

// Scan line `line` of character column col: 8 pixels.
void paint_row(const Layout& l, uint32_t offset, uint8_t bits, uint8_t colour, bool xor_glyph) {
    if (l.linear) {
        for (int i = 0; i < 8; ++i) {
            // The low two bits of the offset pick the plane, and the full offset is used inside
            // it: pixel 5 is in plane 1 at offset 5. Bit 7 of the glyph byte is the leftmost
            // pixel.
            uint32_t o = offset + uint32_t(i);
            bool on = bits & (0x80 >> i);
            uint8_t old = plane_byte(int(o & 3), o);
            uint8_t v = xor_glyph ? uint8_t(on ? old ^ colour : old) : uint8_t(on ? colour : 0);
            vga_plane_write(int(o & 3), o, v);
        }
        return;
    }
    for (int p = 0; p < 4; ++p) {
        // Each colour bit decides whether its plane gets the glyph bits: colour 5 with bits 0x18
        // puts 0x18 in planes 0 and 2 and 0 in planes 1 and 3. With XOR, painting the same glyph
        // twice restores the cell.
        uint8_t mine = ((colour >> p) & 1) ? bits : 0;
        vga_plane_write(p, offset, xor_glyph ? uint8_t(plane_byte(p, offset) ^ mine) : mine);
    }
}

void copy_cells(const Layout& l, uint32_t to, uint32_t from, uint32_t bytes) {
    for (int p = 0; p < 4; ++p)
        for (uint32_t i = 0; i < bytes; ++i) vga_plane_write(p, to + i, plane_byte(p, from + i));
}
void clear_cells(const Layout& l, uint32_t at, uint32_t bytes) {
    (void)l;
    for (int p = 0; p < 4; ++p)
        for (uint32_t i = 0; i < bytes; ++i) vga_plane_write(p, at + i, 0);
}

}  // namespace

void video_set_glyph_source(VideoGlyphSource source) { glyph_source = source; }

void graphics_text_put(uint8_t page, int col, int row, uint8_t ch, uint8_t attr) {
    if (!glyph_source || vga_registers().scanout == VgaRegisters::text) return;
    Layout l = layout(page);
    const uint8_t* glyph = glyph_source(ch, l.char_height);
    if (!glyph) return;
    // 256 colours take the whole attribute as the colour, without XOR.
    bool xor_glyph = !l.linear && (attr & 0x80);
    uint8_t colour = l.linear ? attr : uint8_t(attr & 0x0F);
    for (int line = 0; line < l.char_height; ++line) {
        uint32_t offset = l.page_start + uint32_t(row * l.char_height + line) * l.line_bytes + uint32_t(col) * l.cell_bytes;
        paint_row(l, offset, glyph[line], colour, xor_glyph);
    }
}

void graphics_text_scroll(uint8_t page, bool up, int lines, int top, int left, int bottom, int right) {
    if (vga_registers().scanout == VgaRegisters::text) return;
    Layout l = layout(page);
    int height = bottom - top + 1;
    // With lines equal to the height, every source row falls outside the window, so the loop
    // clears all of it.
    if (lines <= 0 || lines > height) lines = height;
    uint32_t width = uint32_t(right - left + 1) * l.cell_bytes;
    for (int i = 0; i < height; ++i) {
        // Rows are visited in the direction of the scroll, so each source row is read before it is
        // overwritten. Scrolling rows 0 to 24 up by one copies row 1 to row 0 first, and row 24,
        // whose source would be 25, is cleared last.
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        for (int line = 0; line < l.char_height; ++line) {
            uint32_t to = l.page_start + uint32_t(row * l.char_height + line) * l.line_bytes + uint32_t(left) * l.cell_bytes;
            if (from >= top && from <= bottom) {
                uint32_t src = l.page_start + uint32_t(from * l.char_height + line) * l.line_bytes +
                               uint32_t(left) * l.cell_bytes;
                copy_cells(l, to, src, width);
            } else {
                clear_cells(l, to, width);
            }
        }
    }
}

}  // namespace kalvo::platform
