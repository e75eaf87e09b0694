/*
 * Carries processor accesses at the graphics window to and from four byte planes, consulting the
 * current register values on each access. Reads and writes meet in the shared latches: a decoded
 * read fills them, and a later write merges them into its result or, in write mode 1, stores them
 * as they are. A write never reloads them, so code that wants to keep some bits of a byte must
 * read that offset first. The plane accessors and the reset bypass this path and ignore the
 * registers.
 */
#include "platform/devices/vga_memory.h"

#include <cstring>

#include "platform/devices/vga_registers.h"

namespace kalvo::platform {
namespace {

// Graphics controller registers of the data path.
constexpr int gc_set_reset = 0, gc_enable_set_reset = 1, gc_colour_compare = 2,
              gc_rotate_function = 3, gc_read_map = 4, gc_mode = 5, gc_misc = 6,
              gc_colour_dont_care = 7, gc_bit_mask = 8;
constexpr int seq_map_mask = 2, seq_memory_mode = 4;
constexpr uint8_t seq_chain4 = 0x08;
constexpr uint8_t gc_read_mode1 = 0x08;
// Memory map (misc bits 2..3): 0 128 KB at A0000h, 1 64 KB at A0000h,
// 2 B0000h, 3 B8000h; only the first two put the planes in the window.
constexpr uint8_t gc_map_bits = 0x0C, gc_map_b0000 = 0x08;

alignas(16) uint8_t planes[4][vga_plane_size];
uint8_t latch[4];

// One comparison serves since the field's values are ordered: misc 05h gives 04h and passes, 0Eh
// gives 0Ch and fails.
bool window_decoded(const VgaRegisters& r) { return (r.graphics[gc_misc] & gc_map_bits) < gc_map_b0000; }

bool chained(const VgaRegisters& r) { return r.sequencer[seq_memory_mode] & seq_chain4; }

// Callers pass the whole register, whose bits 3..4 hold the logic function, hence the masking. 81h
// rotated by 1 gives C0h.
uint8_t rotate_right(uint8_t v, int count) {
    count &= 7;
    return count ? uint8_t(v >> count | v << (8 - count)) : v;
}

uint8_t apply_function(uint8_t data, uint8_t latch_byte, int function) {
    switch (function) {
    case 1: return data & latch_byte;
    case 2: return data | latch_byte;
    case 3: return data ^ latch_byte;
    default: return data;
    }
}

void load_latches(uint32_t offset) {
    for (int p = 0; p < 4; ++p) latch[p] = planes[p][offset];
}

// The byte that write modes 0, 2 and 3 offer plane p before the bit mask.
uint8_t plane_data(const VgaRegisters& r, int mode, uint8_t value, int p) {
    uint8_t set_reset_bit = (r.graphics[gc_set_reset] >> p) & 1;
    switch (mode) {
    case 2: return ((value >> p) & 1) ? 0xFF : 0x00;
    case 3: return set_reset_bit ? 0xFF : 0x00;
    default: {
        uint8_t rotated = rotate_right(value, r.graphics[gc_rotate_function]);
        if ((r.graphics[gc_enable_set_reset] >> p) & 1) return set_reset_bit ? 0xFF : 0x00;
        return rotated;
    }
    }
}

// Each compared plane clears the bits that differ; with no plane compared the result stays FFh.
uint8_t colour_compare(const VgaRegisters& r) {
    uint8_t match = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if (!((r.graphics[gc_colour_dont_care] >> p) & 1)) continue;
        uint8_t want = ((r.graphics[gc_colour_compare] >> p) & 1) ? 0xFF : 0x00;
        match &= uint8_t(~(latch[p] ^ want));
    }
    return match;
}

}  // namespace

uint8_t vga_memory_read(uint32_t offset) {
    const VgaRegisters& r = vga_registers();
    offset &= vga_plane_size - 1;
    // Returns before the latches load, so an undecoded read leaves them unchanged.
    if (!window_decoded(r)) return 0xFF;
    load_latches(offset);
    if (chained(r)) return latch[offset & 3];
    if (r.graphics[gc_mode] & gc_read_mode1) return colour_compare(r);
    return latch[r.graphics[gc_read_map] & 3];
}

void vga_memory_write(uint32_t offset, uint8_t value) {
    const VgaRegisters& r = vga_registers();
    offset &= vga_plane_size - 1;
    if (!window_decoded(r)) return;
    uint8_t planes_enabled = r.sequencer[seq_map_mask] & 0x0F;
    // The map mask still applies: offset 5 selects plane 1, and only if its bit is set.
    if (chained(r)) planes_enabled &= uint8_t(1u << (offset & 3));
    int mode = r.graphics[gc_mode] & 3;
    int function = (r.graphics[gc_rotate_function] >> 3) & 3;
    uint8_t mask = r.graphics[gc_bit_mask];
    // The byte only narrows the mask here: 3Ch unrotated under F0h leaves 30h.
    if (mode == 3) mask &= rotate_right(value, r.graphics[gc_rotate_function]);
    for (int p = 0; p < 4; ++p) {
        if (!((planes_enabled >> p) & 1)) continue;
        uint8_t result;
        if (mode == 1) {
            result = latch[p];
        } else {
            uint8_t data = apply_function(plane_data(r, mode, value, p), latch[p], function);
            // Data FFh, mask 0Fh and latch A5h store AFh.
            result = uint8_t((data & mask) | (latch[p] & ~mask));
        }
        planes[p][offset] = result;
    }
}

const uint8_t* vga_plane(int plane) { return planes[plane & 3]; }

void vga_plane_write(int plane, uint32_t offset, uint8_t value) {
    planes[plane & 3][offset & (vga_plane_size - 1)] = value;
}

uint32_t vga_latches() {
    // Widened before shifting, so a high bit in plane 3's byte cannot overflow a signed int.
    return uint32_t(latch[0]) | uint32_t(latch[1]) << 8 | uint32_t(latch[2]) << 16 |
           uint32_t(latch[3]) << 24;
}

void vga_memory_reset(bool clear_planes) {
    std::memset(latch, 0, sizeof latch);
    if (clear_planes) std::memset(planes, 0, sizeof planes);
}

}  // namespace kalvo::platform
