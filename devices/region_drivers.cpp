// The planar region drivers: the screen rectangle to and from a region
// buffer (region_layout.h), with the palette as the attribute controller
// and the DAC hold it.
#include "devices/blanking.h"
#include "devices/graphics_drivers.h"
#include "devices/region_layout.h"
#include "devices/vga_access.h"

namespace kalvo {
namespace {

using platform::port_in;
using platform::port_out;
namespace port = platform::vga_port;

constexpr uint8_t attr_mode_control = 0x10, attr_colour_select = 0x14;
constexpr uint8_t attr_palette_source = 0x20;  // the display reads the palette again
constexpr uint8_t p54_select = 0x80;
// The widest mode has 800 pixels; a region row is at most as wide.
constexpr int max_row_pixels = 1024;

// Selecting an index without the palette source bit takes the palette away from the display, so a
// run of these calls must end with palette_on.
uint8_t attribute_read(uint8_t index) {
    (void)port_in(port::input_status, 1);  // the flip-flop to "index"
    port_out(port::attribute, index, 1);
    return uint8_t(port_in(port::attribute_read, 1));
}
// Index and value go to the same port in turn, which is why the flip-flop is reset first.
void attribute_write(uint8_t index, uint8_t value) {
    (void)port_in(port::input_status, 1);
    port_out(port::attribute, index, 1);
    port_out(port::attribute, value, 1);
}
void palette_on() {
    (void)port_in(port::input_status, 1);
    port_out(port::attribute, attr_palette_source, 1);
}

// Colour i's DAC index: the palette register with the colour-select bits
// above it, as the attribute controller forms it.
uint8_t dac_index_of(uint8_t i, uint8_t mode_control, uint8_t colour_select) {
    // With entry 14h, a colour select of 05h and the P54 bit set, high is 40h, middle 10h and the
    // low part 4, giving 54h. With P54 clear, bits 4 and 5 come from the entry instead.
    uint8_t entry = attribute_read(i);
    uint8_t high = uint8_t((colour_select & 0x0C) << 4);
    uint8_t middle = (mode_control & p54_select) ? uint8_t((colour_select & 0x03) << 4) : (entry & 0x30);
    return uint8_t(high | middle | (entry & 0x0F));
}

void read_palette(uint8_t* palette) {
    uint8_t mode_control = attribute_read(attr_mode_control);
    uint8_t colour_select = attribute_read(attr_colour_select);
    for (uint8_t i = 0; i < region_palette_entries; ++i) {
        // One index write serves three data reads, which the DAC delivers as red, green, blue; the
        // order of the reads must stay.
        port_out(port::dac_read_index, dac_index_of(i, mode_control, colour_select), 1);
        uint8_t red = uint8_t(port_in(port::dac_data, 1)), green = uint8_t(port_in(port::dac_data, 1)),
                blue = uint8_t(port_in(port::dac_data, 1));
        uint8_t* e = palette + 4 * i;
        // The DAC holds 6 bits a component, so its maximum of 63 is stored as 252.
        e[0] = uint8_t(blue * 4), e[1] = uint8_t(green * 4), e[2] = uint8_t(red * 4), e[3] = 0;
    }
    palette_on();
}

void load_palette(const uint8_t* palette, uint32_t colours) {
    // Makes palette register i point at DAC entry i, so that the entries loaded below are the ones
    // the 16 colours show.
    for (uint8_t i = 0; i < region_palette_entries; ++i) attribute_write(i, i);
    palette_on();
    // The DAC steps to the next entry after every third data byte, so the start index is written
    // just once.
    port_out(port::dac_write_index, 0, 1);
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* e = palette + 4 * i;
        // Undoes the scaling of read_palette, 252 back to 63, and takes the bytes from the end
        // because the buffer keeps blue first.
        port_out(port::dac_data, e[2] / 4u, 1);
        port_out(port::dac_data, e[1] / 4u, 1);
        port_out(port::dac_data, e[0] / 4u, 1);
    }
}

uint16_t byte_offset(int byte_column, int y) {
    return uint16_t(y * graphics.mode.bytes_per_line + byte_column);
}

}  // namespace

void write_region_header(uint32_t buffer, uint32_t w, uint32_t h) {
    RegionHeader& r = *region_header(buffer);
    // colours_used stays 0, which planar_put_region reads as "all the colours the depth allows",
    // here 1 << 4 = 16.
    r = RegionHeader{40, w, h, 1, 4, 0, region_row_size(w) * h, 0, 0, 0, 0};
}

// A zero buffer only asks for the size, and nothing is read or written. Otherwise w must not
// exceed max_row_pixels, because the row is collected in a fixed array without a further check.
uint32_t planar_get_region(uint32_t buffer, int16_t x, int16_t y, int32_t w, int32_t h) {
    uint32_t row_size = region_row_size(uint32_t(w)), total = region_total_size(uint32_t(w), uint32_t(h));
    if (!buffer) return total;
    write_region_header(buffer, uint32_t(w), uint32_t(h));
    wait_vertical_blank(graphics.blanking_count);
    read_palette(region_bytes(buffer) + region_palette_offset);
    uint8_t colours[max_row_pixels];
    for (int32_t r = 0; r < h; ++r) {
        int sy = y + h - 1 - r;
        for (int32_t i = 0; i < w; ++i) colours[i] = 0;
        // Plane 3 is read first, so each shift moves the earlier planes up and plane 0 ends in bit
        // 0; colour 5 arrives as 0, 1, 0, 1.
        for (int plane = 3; plane >= 0; --plane) {
            vga::gc(vga::read_map, uint8_t(plane));
            for (int32_t i = 0; i < w; ++i) {
                int sx = x + i;
                uint8_t bits = vga::read(graphics.drawing_page, byte_offset(uint16_t(sx) >> 3, sy));
                colours[i] = uint8_t(colours[i] << 1 | ((bits >> (7 - (sx & 7))) & 1));
            }
        }
        uint8_t* row = region_bytes(buffer) + region_pixels_offset + uint32_t(r) * row_size;
        // The pixels are ORed in by half bytes, so the row must start at zero; this also clears
        // the padding.
        for (uint32_t b = 0; b < row_size; ++b) row[b] = 0;
        for (int32_t i = 0; i < w; ++i) row[i / 2] |= uint8_t(colours[i] << ((i & 1) ? 0 : 4));
    }
    vga::gc(vga::read_map, 0);
    return total;
}

// Draws the rectangle byte column by byte column, gathering up to eight pixels into one byte per
// plane. The size comes from the header, which the caller must have checked, and the current write
// mode decides how the pixels combine with the screen.
void planar_put_region(int16_t x, int16_t y, uint32_t buffer, bool palette) {
    const RegionHeader& header = *region_header(buffer);
    int32_t w = int32_t(header.width), h = int32_t(header.height);
    uint32_t row_size = region_row_size(uint32_t(w));
    vga::gc(vga::mode, vga::read_mode_1);
    vga::gc(vga::dont_care, 0);
    vga::gc(vga::function, graphics.mode.write_mode);
    if (palette) {
        // The mask keeps the shift count below 32, where the shift is defined whatever the header
        // holds.
        uint32_t colours = header.colours_used ? header.colours_used : 1u << (header.bits_per_pixel & 31);
        // The layout holds 16 entries; a header that claims more loads 16.
        if (colours > uint32_t(region_palette_entries)) colours = region_palette_entries;
        wait_vertical_blank(graphics.blanking_count);
        load_palette(region_bytes(buffer) + region_palette_offset, colours);
    }
    // Both columns are inclusive. With x = 5 and w = 10 they are 5 and 14, so bytes 0 and 1 are
    // visited with edge masks 07h and FEh.
    int first_column = x, last_column = x + w - 1;
    for (int32_t r = 0; r < h; ++r) {
        int sy = y + h - 1 - r;
        const uint8_t* row = region_bytes(buffer) + region_pixels_offset + uint32_t(r) * row_size;
        for (int b = first_column >> 3; b <= last_column >> 3; ++b) {
            uint8_t plane_bytes[4] = {0, 0, 0, 0}, edge = 0;
            for (int bit = 0; bit < 8; ++bit) {
                int column = b * 8 + bit;
                if (column < first_column || column > last_column) continue;
                int i = column - first_column;
                uint8_t colour = uint8_t(row[i / 2] >> ((i & 1) ? 0 : 4)) & 0x0F;
                uint8_t mask = uint8_t(0x80 >> bit);
                edge |= mask;
                for (int p = 0; p < 4; ++p)
                    if ((colour >> p) & 1) plane_bytes[p] |= mask;
            }
            uint16_t offset = byte_offset(b, sy);
            // Pixels outside the mask keep what the latches hold, so the read that follows must
            // come before the writes. One read loads the latches of all four planes and serves the
            // four writes.
            vga::gc(vga::bit_mask, edge);
            (void)vga::read(graphics.drawing_page, offset);
            for (int p = 3; p >= 0; --p) {
                vga::seq(vga::map_mask, uint8_t(1 << p));
                vga::write(graphics.drawing_page, offset, plane_bytes[p]);
            }
        }
    }
    // The other planar drivers write without setting the map mask, so all four planes must be
    // enabled again.
    vga::seq(vga::map_mask, 0x0F);
    vga::gc(vga::function, 0);
    vga::gc(vga::mode, 0);
    vga::gc(vga::bit_mask, 0xFF);
}

}  // namespace kalvo
