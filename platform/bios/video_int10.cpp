// Interrupt 10h: the register interface of the video BIOS over the adapter's
// functions, and the functionality and state record (AH=1Bh).
#include <cstring>

#include "platform/bios/video_bios.h"
#include "platform/process/memory_map.h"

namespace kalvo::platform {
namespace {

constexpr uint16_t crtc_colour_port = 0x3D4;
constexpr uint8_t display_vga_colour = 0x08;  // display combination code
constexpr uint8_t video_memory_256k = 3;      // the state record's memory code
constexpr int state_record_size = 64;

// A buffer the BIOS reads or writes must lie in the mapped memory below
// 1 MB; a real BIOS would touch whatever is there, here it would fault.
bool in_low_memory(uint32_t address, uint32_t size) {
    return address >= low_pool_base && size <= text_screen_base + text_screen_size - address;
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The record's scan-line code: 0 = 200, 1 = 350, 2 = 400, 3 = 480 lines.
uint8_t scan_line_code(const VideoGeometry& g) {
    if (g.text) return 2;
    int lines = g.rows * g.char_height;
    return lines <= 200 ? 0 : lines <= 350 ? 1 : lines <= 400 ? 2 : 3;
}

// AH=1Bh, BX=0: the 64-byte dynamic state record in the VGA layout (bytes
// 04h..21h mirror the BIOS data area's video fields from 0449h on).
void write_state_record(uint8_t* out) {
    uint8_t rec[state_record_size] = {};
    VideoGeometry g = video_geometry();
    uint8_t active = video_active_page();
    // 00h: far pointer to the static functionality table; this BIOS keeps
    // none below 1 MB, so it stays 0:0.
    rec[0x04] = g.mode;
    put16(rec + 0x05, g.cols);
    put16(rec + 0x07, g.page_bytes);
    put16(rec + 0x09, uint16_t(active * g.page_bytes));
    for (int page = 0; page < video_max_pages; ++page) {
        CursorPos c = video_cursor(uint8_t(page));
        rec[0x0B + 2 * page] = c.x;
        rec[0x0C + 2 * page] = c.y;
    }
    put16(rec + 0x1B, video_cursor_shape());  // end line, then start line
    rec[0x1D] = active;
    put16(rec + 0x1E, crtc_colour_port);
    rec[0x22] = uint8_t(g.rows - 1);
    put16(rec + 0x23, g.char_height);
    rec[0x25] = display_vga_colour;
    put16(rec + 0x27, video_mode_colours());
    rec[0x29] = g.pages;
    rec[0x2A] = scan_line_code(g);
    rec[0x31] = video_memory_256k;
    std::memcpy(out, rec, sizeof rec);
}

uint8_t* low_pointer(uint16_t segment, uint16_t offset, uint32_t size) {
    uint32_t address = linear(segment, offset);
    return in_low_memory(address, size) ? reinterpret_cast<uint8_t*>(uintptr_t(address)) : nullptr;
}

void font_function(RegImage& r) {
    switch (r.al()) {
        case 0x11: video_load_rom_font(14); break;
        case 0x12: video_load_rom_font(8); break;
        case 0x14: video_load_rom_font(16); break;
        case 0x30: {
            // Font information. ES:BP would point at the font's bitmaps; no
            // ROM font is kept in memory, so it is 0:0.
            VideoGeometry g = video_geometry();
            r.set_cx(g.char_height);
            r.set_dl(uint8_t(g.rows - 1));
            r.es = 0;
            r.ebp &= 0xFFFF0000u;
            break;
        }
        default:  // user fonts and fonts without a new geometry: no glyphs to load
            break;
    }
}

}  // namespace

void video_int10(RegImage& r) {
    switch (r.ah()) {
        case 0x00: video_set_mode(r.al()); break;
        case 0x01: video_set_cursor_shape(r.cx()); break;
        case 0x02: video_set_cursor(r.bh(), r.dl(), r.dh()); break;
        case 0x03: {
            CursorPos c = video_cursor(r.bh());
            r.set_dh(c.y);
            r.set_dl(c.x);
            r.set_cx(video_cursor_shape());
            break;
        }
        case 0x05: video_select_page(r.al()); break;
        case 0x06:
        case 0x07:
            video_scroll(r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            break;
        case 0x08: r.set_ax(video_read_cell(r.bh())); break;
        case 0x09: video_write_cells(r.bh(), r.al(), r.bl(), r.cx()); break;
        case 0x0A: video_write_cells(r.bh(), r.al(), -1, r.cx()); break;
        case 0x0E: video_put_char(r.bh(), r.al(), -1); break;
        case 0x0F: {
            VideoGeometry g = video_geometry();
            r.set_al(g.mode);
            r.set_ah(g.cols);
            r.set_bh(video_active_page());
            break;
        }
        case 0x11: font_function(r); break;
        case 0x13: {
            uint32_t size = uint32_t(r.cx()) * (r.al() & 2 ? 2 : 1);
            if (const uint8_t* s = low_pointer(r.es, uint16_t(r.ebp), size))
                video_write_string(r.bh(), r.al(), r.bl(), r.dl(), r.dh(), s, r.cx());
            break;
        }
        case 0x1B:
            if (r.bx() != 0) break;  // 0 is the only implementation type
            if (uint8_t* out = low_pointer(r.es, uint16_t(r.edi), state_record_size)) {
                write_state_record(out);
                r.set_al(0x1B);
            }
            break;
        default:  // functions the system does not call
            break;
    }
}

}  // namespace kalvo::platform
