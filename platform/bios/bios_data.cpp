/*
 * Gives the rest of the program byte, word and dword access to absolute addresses. linear_read and
 * linear_write try the graphics window first, then the fixed regions as one copy, and send
 * everything else byte by byte through read_byte and write_byte, which pick the BIOS data array,
 * ordinary memory or nothing. Before an access that touches the data area, its live fields are
 * refreshed from the clock and the event wait; after a store, the event-wait fields are handed
 * back to their owner. The bda_ setters write the array directly, without that round trip.
 */
#include "platform/bios/bios_data.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/bios/event_wait.h"
#include "platform/devices/vga_memory.h"
#include "platform/process/memory_map.h"

namespace kalvo::platform {
namespace {

// Offsets into the data area of the fields this file keeps.
namespace bda {
constexpr uint32_t equipment = 0x10, memory_kb = 0x13, kbd_head = 0x1A, kbd_tail = 0x1C,
                   video_mode = 0x49, columns = 0x4A, page_size = 0x4C, page_offset = 0x4E,
                   cursor_pos = 0x50, cursor_shape = 0x60, active_page = 0x62, crtc_port = 0x63,
                   mode_control = 0x65, palette = 0x66, timer_ticks = 0x6C,
                   timer_midnight = 0x70, kbd_start = 0x80, kbd_end = 0x82, rows_minus_1 = 0x84,
                   char_height = 0x85, ega_misc = 0x87, ega_switches = 0x88, vga_flags = 0x89,
                   display_code = 0x8A, kbd_status3 = 0x96, wait_flag_ptr = 0x98,
                   wait_count = 0x9C, wait_armed = 0xA0;
}  // namespace bda

struct Area {
    uint8_t bytes[bios_data_size];
    // The low byte goes first, so a 2-byte put of 0x0607 leaves 07 and then 06. The offset is not
    // checked: offset + width must stay within bios_data_size.
    constexpr void put(uint32_t offset, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
    }
};

// What a PC with a VGA in 80x25 colour text leaves after its start-up.
constexpr Area initial_area() {
    // Zeroed first, so every field without a put below starts at 0, such as the cursor positions,
    // the active page and the page offset.
    Area a{};
    a.put(bda::equipment, 0x0022, 2);  // coprocessor; initial video 80x25 colour
    a.put(bda::memory_kb, low_pool_top / 1024, 2);
    a.put(bda::kbd_head, 0x1E, 2);  // the BIOS key buffer, empty (never used)
    a.put(bda::kbd_tail, 0x1E, 2);
    a.put(bda::kbd_start, 0x1E, 2);
    a.put(bda::kbd_end, 0x3E, 2);
    a.put(bda::video_mode, 3, 1);
    a.put(bda::columns, 80, 2);
    a.put(bda::page_size, text_page_size, 2);
    a.put(bda::cursor_shape, 0x0607, 2);
    a.put(bda::crtc_port, 0x3D4, 2);
    a.put(bda::mode_control, 0x29, 1);
    a.put(bda::palette, 0x30, 1);
    a.put(bda::rows_minus_1, 24, 1);
    a.put(bda::char_height, 16, 2);
    a.put(bda::ega_misc, 0x60, 1);
    a.put(bda::ega_switches, 0xF9, 1);
    a.put(bda::vga_flags, 0x51, 1);
    a.put(bda::display_code, 0x0B, 1);
    a.put(bda::kbd_status3, 0x10, 1);  // a 101-key keyboard
    return a;
}
Area data_area = initial_area();
uint8_t* const area = data_area.bytes;

void put(uint32_t offset, uint32_t value, int width) { data_area.put(offset, value, width); }
uint32_t get(uint32_t offset, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint32_t(area[offset + i]) << (8 * i);
    return v;
}

// The PIT's 18.2 Hz tick (1193182 / 65536 per second) since local midnight.
uint32_t ticks_since_midnight() {
    // The product fits 64 bits: a day's 86400000000 us times 1193182 is about 1.03e17. At 01:00:00
    // local time the result is 3600 * 1193182 / 65536 = 65543, rounded down.
    timeval tv;
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    tm local;
    localtime_r(&now, &local);
    uint64_t us = (uint64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000000u +
                  uint64_t(tv.tv_usec);
    return uint32_t(us * 1193182u / (65536u * 1000000ull));
}

void refresh_live_fields() {
    // The check comes before the fields are copied, so a wait that has just run out already reads
    // as disarmed. It may set its flag through linear_write and so come back here; that ends
    // because the check disarms the wait before it writes.
    event_wait_check();
    put(bda::timer_ticks, ticks_since_midnight(), 4);
    put(bda::timer_midnight, 0, 1);
    put(bda::wait_flag_ptr, event_wait_flag_pointer(), 4);
    put(bda::wait_count, event_wait_count(), 4);
    // Only bit 0 belongs to the event wait; the other seven bits keep what was last stored.
    area[bda::wait_armed] = uint8_t((area[bda::wait_armed] & ~1u) | (event_wait_armed() ? 1 : 0));
}

// Half-open ranges, compared as signed 64-bit values because a store may begin below the area: a
// dword at 0x3FE has offset -2.
bool overlaps(int64_t offset, int width, uint32_t field, int field_width) {
    return offset < int64_t(field) + field_width && int64_t(field) < offset + width;
}

// After a store into the data area, the live fields take the stored bytes.
void store_live_fields(int64_t offset, int width) {
    // The pointer and the count are taken over before the armed bit, so a store that spans them
    // arms the wait with its new values. A dword at offset 0x9E, for instance, covers the upper
    // half of the count and the armed byte. Timer ticks have no entry here, so the next refresh
    // overwrites whatever was stored there.
    if (overlaps(offset, width, bda::wait_flag_ptr, 4)) event_wait_set_flag_pointer(get(bda::wait_flag_ptr, 4));
    if (overlaps(offset, width, bda::wait_count, 4)) event_wait_set_count(get(bda::wait_count, 4));
    if (overlaps(offset, width, bda::wait_armed, 1)) event_wait_set_armed(area[bda::wait_armed] & 1);
}

// Subtracting after the lower-bound test avoids forming base + size, which could wrap in 32 bits.
bool in_range(uint32_t a, uint32_t base, uint32_t size) { return a >= base && a - base < size; }

bool in_fixed_memory(uint32_t a, int width) {
    uint32_t last = a + uint32_t(width) - 1;
    // An access that wraps past the top of the address space is refused: 0xFFFFFFFE with width 4
    // gives last = 1.
    if (last < a) return false;
    constexpr uint32_t below_1mb_size = text_screen_base + text_screen_size - low_pool_base;
    // Both ends must lie in the same region, so one memcpy can serve the access. The first region
    // runs unbroken from the low pool to the end of the text screen, which is why callers must
    // rule out the graphics window beforehand.
    return (in_range(a, low_pool_base, below_1mb_size) && in_range(last, low_pool_base, below_1mb_size)) ||
           (in_range(a, high_pool_base, high_pool_size) && in_range(last, high_pool_base, high_pool_size));
}

bool in_bios_data(uint32_t a, int width) {
    return in_range(a, bios_data_base, bios_data_size) &&
           in_range(a + uint32_t(width) - 1, bios_data_base, bios_data_size);
}

// The first 64 KB cannot be mapped; above it, any address may or may not be
// mapped by the process. The kernel's copy routines check without a fault.
constexpr uint32_t unmappable_top = 0x10000;

// Unmapped means the kernel answered EFAULT for the address. Unavailable is any other failure,
// which says nothing about the address, so callers then access it directly.
enum class Probe { ok, unmapped, unavailable };

// Copies one byte between local and address within this process; the kernel reports a bad address
// as an error where a plain access would raise a signal. One byte at a time leaves no partial
// result to handle.
Probe probe_copy(void* local, uint32_t address, bool write) {
    iovec here{local, 1};
    iovec there{reinterpret_cast<void*>(uintptr_t(address)), 1};
    ssize_t n = write ? process_vm_writev(getpid(), &here, 1, &there, 1, 0)
                      : process_vm_readv(getpid(), &here, 1, &there, 1, 0);
    if (n == 1) return Probe::ok;
    return errno == EFAULT ? Probe::unmapped : Probe::unavailable;
}

uint8_t read_byte(uint32_t a) {
    // Must precede the unmappable_top test, as the data area itself lies below 64 KB.
    if (in_bios_data(a, 1)) return area[a - bios_data_base];
    if (in_fixed_memory(a, 1)) return *reinterpret_cast<volatile uint8_t*>(uintptr_t(a));
    if (a < unmappable_top) return 0xFF;
    // Stays 0xFF when the probe finds the address unmapped, which gives the all-ones answer.
    uint8_t b = 0xFF;
    // Without the probe (a sandbox refusing it) mapped memory is read as is.
    if (probe_copy(&b, a, false) == Probe::unavailable) b = *reinterpret_cast<volatile uint8_t*>(uintptr_t(a));
    return b;
}

void write_byte(uint32_t a, uint8_t b) {
    if (in_bios_data(a, 1)) {
        area[a - bios_data_base] = b;
        return;
    }
    if (in_fixed_memory(a, 1)) {
        *reinterpret_cast<volatile uint8_t*>(uintptr_t(a)) = b;
        return;
    }
    if (a < unmappable_top) return;
    if (probe_copy(&b, a, true) == Probe::unavailable) *reinterpret_cast<volatile uint8_t*>(uintptr_t(a)) = b;
}

// The sum is taken in 64 bits so that an address near 4 GB cannot wrap into the area. A word at
// 0x3FF touches it (0x401 > 0x400), a word at 0x3FE does not.
bool touches_bios_data(uint32_t a, int width) {
    return a < bios_data_base + bios_data_size && uint64_t(a) + uint32_t(width) > bios_data_base;
}

// Widths other than 1 and 2, even 0 or 3, count as 4, so shifts and copies never exceed a 32-bit
// value.
int clamp_width(int width) { return width == 1 || width == 2 ? width : 4; }

// The graphics window is the VGA's memory behind its data path (its pages
// are kept from direct access): its bytes go to the adapter one by one.
bool in_graphics_window(uint32_t a) { return a - graphics_memory_base < graphics_memory_size; }

}  // namespace

uint32_t linear_read(uint32_t address, int width_bytes) {
    int width = clamp_width(width_bytes);
    if (touches_graphics_window(address, uint32_t(width))) {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            uint32_t a = address + uint32_t(i);
            // Bytes outside the window recurse with width 1 and take the ordinary path, so an
            // access across the window's edge is served on both sides.
            uint32_t b = in_graphics_window(a) ? vga_memory_read(a - graphics_memory_base) : linear_read(a, 1);
            v |= b << (8 * i);
        }
        return v;
    }
    if (in_fixed_memory(address, width)) {
        uint32_t v = 0;
        std::memcpy(&v, reinterpret_cast<const void*>(uintptr_t(address)), size_t(width));
        return v;
    }
    // Refreshed once for the whole access, not per byte, so the bytes of a count or tick value all
    // come from the same moment.
    if (touches_bios_data(address, width)) refresh_live_fields();
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= uint32_t(read_byte(address + uint32_t(i))) << (8 * i);
    return v;
}

void linear_write(uint32_t address, uint32_t value, int width_bytes) {
    int width = clamp_width(width_bytes);
    if (touches_graphics_window(address, uint32_t(width))) {
        for (int i = 0; i < width; ++i) {
            uint32_t a = address + uint32_t(i);
            uint8_t b = uint8_t(value >> (8 * i));
            if (in_graphics_window(a)) vga_memory_write(a - graphics_memory_base, b);
            else linear_write(a, b, 1);
        }
        return;
    }
    if (in_fixed_memory(address, width)) {
        std::memcpy(reinterpret_cast<void*>(uintptr_t(address)), &value, size_t(width));
        return;
    }
    bool bios = touches_bios_data(address, width);
    // Live bytes first, so a partial store merges with their current value.
    if (bios) refresh_live_fields();
    for (int i = 0; i < width; ++i) write_byte(address + uint32_t(i), uint8_t(value >> (8 * i)));
    if (!bios) return;
    // Runs after the last byte is in place, so each event-wait field is read back whole even if
    // only part of it was stored.
    store_live_fields(int64_t(address) - bios_data_base, width);
}

void bda_set_video(uint8_t mode, uint16_t columns, uint8_t rows_minus_1, uint8_t active_page) {
    put(bda::video_mode, mode, 1);
    put(bda::columns, columns, 2);
    put(bda::rows_minus_1, rows_minus_1, 1);
    put(bda::active_page, active_page, 1);
    constexpr uint8_t last_colour_text_mode = 3, mono_text_mode = 7;
    // Other modes leave the page size and page offset as they were.
    if (mode <= last_colour_text_mode || mode == mono_text_mode) {
        // The BIOS's page sizes: 80x25 4096, 40x25 2048, 80x50 8192 bytes.
        uint32_t bytes = (uint32_t(columns) * (rows_minus_1 + 1u) * 2 + 0xFF) & ~0xFFu;
        put(bda::page_size, bytes, 2);
        // Only the low 16 bits are kept. Page 2 of 80x25 starts at 4096 * 2 = 8192.
        put(bda::page_offset, bytes * active_page, 2);
    }
}

void bda_set_cursor(uint8_t page, uint8_t column, uint8_t row) {
    constexpr uint8_t pages = 8;
    // Column in the low byte, row in the high one: page 1, column 5, row 10 stores 0x0A05 at
    // offset 0x52. A ninth page would land on offset 0x60, the cursor shape, hence the bound.
    if (page < pages) put(bda::cursor_pos + 2u * page, uint32_t(row) << 8 | column, 2);
}

void bda_set_cursor_shape(uint8_t start_line, uint8_t end_line) {
    put(bda::cursor_shape, uint32_t(start_line) << 8 | end_line, 2);
}

void bda_set_char_height(uint8_t lines) { put(bda::char_height, lines, 2); }

}  // namespace kalvo::platform
