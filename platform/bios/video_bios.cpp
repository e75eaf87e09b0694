#include "platform/bios/video_bios.h"

#include <atomic>
#include <cstring>

#include "platform/bios/graphics_text.h"
#include "platform/devices/vga_memory.h"
#include "platform/devices/vga_registers.h"
#include "platform/process/memory_map.h"
#include "platform/process/mmio_window.h"

namespace kalvo::platform {
namespace {

struct ModeInfo {
    uint8_t mode;
    bool text;
    uint8_t cols, rows, char_height, pages;
    uint16_t colours;
};

// The VGA's standard modes, the usual 800x600 16-colour mode number, and
// the 132x25 text mode of the SVGA adapters (23h, the number their BIOSes
// gave it; the page count is what fits the 32 KB). Graphics modes: the
// character grid of the mode's font, the display pages that fit in the
// adapter's 256 KB.
constexpr ModeInfo modes[] = {
    {0x00, true, 40, 25, 16, 8, 16},   {0x01, true, 40, 25, 16, 8, 16},
    {0x02, true, 80, 25, 16, 8, 16},   {0x03, true, 80, 25, 16, 8, 16},
    {0x04, false, 40, 25, 8, 1, 4},    {0x05, false, 40, 25, 8, 1, 4},
    {0x06, false, 80, 25, 8, 1, 2},    {0x0D, false, 40, 25, 8, 8, 16},
    {0x0E, false, 80, 25, 8, 4, 16},   {0x0F, false, 80, 25, 14, 2, 4},
    {0x10, false, 80, 25, 14, 2, 16},  {0x11, false, 80, 30, 16, 1, 2},
    {0x12, false, 80, 30, 16, 1, 16},  {0x13, false, 40, 25, 8, 1, 256},
    {0x6A, false, 100, 37, 16, 1, 16}, {0x23, true, 132, 25, 16, 8, 16},
};

constexpr int text_scan_lines = 400;  // the VGA's text modes: 400 lines
constexpr uint32_t memory_cells = text_screen_size / 2;

// Written by the BIOS (the system's thread), read by the front ends' thread:
// every field is an atomic of its own, so a reader sees each value whole.
struct Adapter {
    std::atomic<uint8_t> mode{3}, cols{80}, rows{25}, char_height{16}, pages{8}, active{0};
    std::atomic<bool> text{true};
    std::atomic<uint16_t> page_bytes{4096}, shape{0x0E0F};
    std::atomic<uint16_t> cursor[video_max_pages] = {};  // y << 8 | x
};
Adapter adapter;
uint16_t mode_colours = 16;

VideoTextHook text_hook = nullptr;
VideoChangeHook change_hook = nullptr;
VideoModeHook mode_hook = nullptr;

template <class T>
T get(const std::atomic<T>& a) {
    return a.load(std::memory_order_relaxed);
}
template <class T>
void put(std::atomic<T>& a, T v) {
    a.store(v, std::memory_order_relaxed);
}

void changed() {
    if (change_hook) change_hook();
}

uint16_t* memory() { return reinterpret_cast<uint16_t*>(uintptr_t(text_screen_base)); }

uint16_t* page_base(uint8_t page, const VideoGeometry& g) {
    uint32_t start = uint32_t(page) * g.page_bytes;
    if (page >= g.pages || start + uint32_t(g.rows) * g.cols * 2 > text_screen_size) return nullptr;
    return memory() + start / 2;
}

void set_cursor_raw(uint8_t page, int x, int y) {
    put(adapter.cursor[page], uint16_t((y & 0xFF) << 8 | (x & 0xFF)));
}

// Underline: the two bottom lines of the character cell.
uint16_t underline_shape(uint8_t char_height) {
    return uint16_t((char_height - 2) << 8 | (char_height - 1));
}

// The page's cells rounded up to 256 bytes, as the VGA BIOS spaces pages.
uint16_t page_stride(int cols, int rows) { return uint16_t((cols * rows * 2 + 255) & ~255); }

uint8_t pages_that_fit(uint16_t stride, uint8_t most) {
    uint32_t fit = text_screen_size / stride;
    return uint8_t(fit < most ? fit : most);
}

void fill(uint16_t* cells, uint32_t count, uint16_t value) {
    for (uint32_t i = 0; i < count; ++i) cells[i] = value;
}

void scroll_rect(uint16_t* p, int cols, bool up, int lines, uint8_t attr, int top, int left,
                 int bottom, int right) {
    int height = bottom - top + 1, width = right - left + 1;
    if (lines <= 0 || lines > height) lines = height;
    uint16_t blank = uint16_t(attr << 8 | 0x20);
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        uint16_t* dst = p + row * cols + left;
        if (from >= top && from <= bottom)
            std::memmove(dst, p + from * cols + left, size_t(width) * 2);
        else
            fill(dst, uint32_t(width), blank);
    }
}

// The cursor goes down a row; below the bottom row the page scrolls up and
// the new row takes the attribute of the bottom row's cell in column x.
void next_row(uint8_t page, uint16_t* p, const VideoGeometry& g, int x, int& y) {
    if (++y < g.rows) return;
    y = g.rows - 1;
    int column = x < g.cols ? x : g.cols - 1;
    uint8_t attr = uint8_t(p[y * g.cols + column] >> 8);
    scroll_rect(p, g.cols, true, 1, attr, 0, 0, g.rows - 1, g.cols - 1);
    if (!g.text) graphics_text_scroll(page, true, 1, 0, 0, g.rows - 1, g.cols - 1);
}

void put_char(uint8_t page, uint8_t ch, int attr) {
    VideoGeometry g = video_geometry();
    uint16_t* p = page_base(page, g);
    if (!p) return;
    CursorPos c = video_cursor(page);
    int x = c.x, y = c.y;
    bool shown = true;
    switch (ch) {
        case 0x07:  // bell: nothing on the screen
            break;
        case 0x08:  // back space: stops at the left edge
            shown = x > 0;
            if (shown) --x;
            break;
        case 0x0A:
            next_row(page, p, g, x, y);
            break;
        case 0x0D:
            x = 0;
            break;
        default:
            if (x < g.cols && y < g.rows) {
                uint16_t& cell = p[y * g.cols + x];
                uint16_t a = attr >= 0 ? uint16_t(attr) : uint16_t(cell >> 8);
                cell = uint16_t(a << 8 | ch);
                if (!g.text) graphics_text_put(page, x, y, ch, uint8_t(a));
            }
            if (++x >= g.cols) {
                next_row(page, p, g, g.cols - 1, y);
                x = 0;
            }
    }
    set_cursor_raw(page, x, y);
    if (shown && text_hook) text_hook(ch);
}

// Offset of the page's cursor in the page's cells, or -1 past the page.
int cursor_offset(uint8_t page, const VideoGeometry& g) {
    CursorPos c = video_cursor(page);
    int offset = c.y * g.cols + c.x;
    return offset < g.rows * g.cols ? offset : -1;
}

}  // namespace

void video_init() {
    // The graphics window is the adapter's memory: every access the program
    // makes there goes through the VGA's data path.
    mmio_window_install(graphics_memory_base, graphics_memory_size,
                        MmioDevice{vga_memory_read, vga_memory_write});
    video_set_mode(0x03);
}

VideoGeometry video_geometry() {
    return VideoGeometry{get(adapter.mode),       get(adapter.text),  get(adapter.cols),
                         get(adapter.rows),       get(adapter.char_height),
                         get(adapter.pages),      get(adapter.page_bytes)};
}

uint8_t video_active_page() { return get(adapter.active); }

CursorPos video_cursor(uint8_t page) {
    if (page >= video_max_pages) return CursorPos{0, 0};
    uint16_t v = get(adapter.cursor[page]);
    return CursorPos{uint8_t(v), uint8_t(v >> 8)};
}

uint16_t video_cursor_shape() { return get(adapter.shape); }

bool video_cursor_visible() {
    uint16_t shape = get(adapter.shape);
    int start = shape >> 8, end = shape & 0x1F;
    // Bit 5 of the start line switches the cursor off; a start below the
    // end or below the character cell shows none on the VGA.
    return get(adapter.text) && !(start & 0x20) && start <= end && start < get(adapter.char_height);
}

bool video_cursor_is_block() {
    uint16_t shape = get(adapter.shape);
    int lines = (shape & 0x1F) - ((shape >> 8) & 0x1F) + 1;
    return lines * 2 > get(adapter.char_height);
}

volatile uint16_t* video_page_cells(uint8_t page) { return page_base(page, video_geometry()); }

VideoView video_displayed_view() {
    VideoView v;
    v.geometry = video_geometry();
    v.page = get(adapter.active);
    v.cursor = video_cursor(v.page);
    v.cursor_visible = video_cursor_visible();
    v.cursor_block = video_cursor_is_block();
    v.cells = page_base(v.page, v.geometry);
    return v;
}

uint16_t video_mode_colours() { return mode_colours; }

void video_set_mode(uint8_t al) {
    uint8_t mode = al & 0x7F;
    bool clear = !(al & 0x80);
    // An unknown mode is recorded; the geometry stays what it was.
    for (const ModeInfo& m : modes) {
        if (m.mode != mode) continue;
        uint16_t stride = page_stride(m.cols, m.rows);
        put(adapter.text, m.text);
        put(adapter.cols, m.cols);
        put(adapter.rows, m.rows);
        put(adapter.char_height, m.char_height);
        put(adapter.page_bytes, stride);
        put(adapter.pages, pages_that_fit(stride, m.pages));
        mode_colours = m.colours;
    }
    put(adapter.mode, mode);
    vga_load_mode_defaults(mode);
    vga_memory_reset(clear);
    if (clear) fill(memory(), memory_cells, video_blank);
    for (auto& c : adapter.cursor) put(c, uint16_t(0));
    put(adapter.active, uint8_t(0));
    put(adapter.shape, underline_shape(get(adapter.char_height)));
    if (mode_hook) mode_hook(mode, clear);
    changed();
}

void video_set_cursor_shape(uint16_t cx) {
    put(adapter.shape, uint16_t(cx & 0x3F1F));
    changed();
}

void video_set_cursor(uint8_t page, uint8_t x, uint8_t y) {
    if (page >= get(adapter.pages)) return;
    set_cursor_raw(page, x, y);
    changed();
}

void video_select_page(uint8_t page) {
    if (page >= get(adapter.pages)) return;
    put(adapter.active, page);
    // Graphics pages split the 64 KB of each plane evenly.
    if (!get(adapter.text)) vga_set_display_start(uint16_t(page * (vga_plane_size / get(adapter.pages))));
    changed();
}

void video_scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                  uint8_t bottom, uint8_t right) {
    VideoGeometry g = video_geometry();
    uint16_t* p = page_base(get(adapter.active), g);
    // A window reaching past the screen ends at its edge.
    if (bottom >= g.rows) bottom = uint8_t(g.rows - 1);
    if (right >= g.cols) right = uint8_t(g.cols - 1);
    if (!p || top > bottom || left > right) return;
    scroll_rect(p, g.cols, up, lines, attr, top, left, bottom, right);
    if (!g.text) graphics_text_scroll(get(adapter.active), up, lines, top, left, bottom, right);
    changed();
}

uint16_t video_read_cell(uint8_t page) {
    VideoGeometry g = video_geometry();
    uint16_t* p = page_base(page, g);
    int offset = p ? cursor_offset(page, g) : -1;
    return offset < 0 ? 0 : p[offset];
}

void video_write_cells(uint8_t page, uint8_t ch, int attr, uint16_t count) {
    VideoGeometry g = video_geometry();
    uint16_t* p = page_base(page, g);
    int offset = p ? cursor_offset(page, g) : -1;
    if (offset < 0) return;
    // The copies run on across rows and stop at the end of the page.
    int end = g.rows * g.cols;
    for (int i = offset; i < end && i - offset < count; ++i) {
        uint16_t a = attr >= 0 ? uint16_t(attr) : uint16_t(p[i] >> 8);
        p[i] = uint16_t(a << 8 | ch);
        if (!g.text) graphics_text_put(page, i % g.cols, i / g.cols, ch, uint8_t(a));
    }
    changed();
}

void video_put_char(uint8_t page, uint8_t ch, int attr) {
    put_char(page, ch, attr);
    changed();
}

void video_teletype(uint8_t ch) { video_put_char(get(adapter.active), ch, -1); }

void video_write_string(uint8_t page, uint8_t mode, uint8_t attr, uint8_t x, uint8_t y,
                        const uint8_t* s, uint16_t count) {
    if (page >= get(adapter.pages)) return;
    CursorPos before = video_cursor(page);
    set_cursor_raw(page, x, y);
    bool pairs = mode & 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (pairs)
            put_char(page, s[2 * i], s[2 * i + 1]);
        else
            put_char(page, s[i], attr);
    }
    if (!(mode & 1)) set_cursor_raw(page, before.x, before.y);
    changed();
}

void video_load_rom_font(uint8_t char_height) {
    VideoGeometry g = video_geometry();
    // The ROM fonts are 8, 14 and 16 lines high; 8 gives the most rows (50).
    if (!g.text || char_height < 8 || char_height > 32) return;
    int rows = text_scan_lines / char_height;
    uint16_t stride = page_stride(g.cols, rows);
    int kept = (rows < g.rows ? rows : g.rows) * g.cols;
    fill(memory() + kept, memory_cells - uint32_t(kept), video_blank);
    put(adapter.rows, uint8_t(rows));
    put(adapter.char_height, char_height);
    put(adapter.page_bytes, stride);
    put(adapter.pages, pages_that_fit(stride, video_max_pages));
    CursorPos c = video_cursor(0);
    set_cursor_raw(0, c.x, c.y < rows ? c.y : rows - 1);
    for (int page = 1; page < video_max_pages; ++page) set_cursor_raw(uint8_t(page), 0, 0);
    put(adapter.active, uint8_t(0));
    put(adapter.shape, underline_shape(char_height));
    changed();
}

void video_set_hooks(VideoTextHook text, VideoChangeHook changed_fn) {
    text_hook = text;
    change_hook = changed_fn;
}

void video_set_mode_hook(VideoModeHook hook) { mode_hook = hook; }

}  // namespace kalvo::platform
