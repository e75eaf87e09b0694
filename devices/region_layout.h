// The region buffer: a 16-colour device-independent bitmap. A 40-byte
// information header, 16 palette entries (blue, green, red, 0), then the
// rows from the bottom row of the region to the top, two pixels a byte (the
// left one in the high four bits), each row padded with zeros to a multiple
// of 4 bytes. A 10 x 3 region: row size 8, total 3 x 8 + 104 = 128.
#pragma once
#include <cstdint>

namespace kalvo {

#pragma pack(push, 1)
struct RegionHeader {
    uint32_t header_size;  // 40
    uint32_t width, height;
    uint16_t planes;          // 1
    uint16_t bits_per_pixel;  // 4
    uint32_t compression;     // 0
    uint32_t image_size;      // row size x height
    uint32_t x_resolution, y_resolution, colours_used, colours_important;
};
#pragma pack(pop)
static_assert(sizeof(RegionHeader) == 40);

constexpr uint32_t region_palette_offset = 40;
constexpr uint32_t region_pixels_offset = 104;
constexpr int region_palette_entries = 16;

constexpr uint32_t region_row_size(uint32_t w) { return ((w + 1) / 2 + 3) & ~3u; }
constexpr uint32_t region_total_size(uint32_t w, uint32_t h) {
    return region_row_size(w) * h + region_pixels_offset;
}
static_assert(region_row_size(10) == 8 && region_total_size(10, 3) == 128);

inline RegionHeader* region_header(uint32_t buffer) {
    return reinterpret_cast<RegionHeader*>(uintptr_t(buffer));
}
inline uint8_t* region_bytes(uint32_t buffer) { return reinterpret_cast<uint8_t*>(uintptr_t(buffer)); }

// The header as GetVideo writes it (the palette follows separately).
void write_region_header(uint32_t buffer, uint32_t w, uint32_t h);

}  // namespace kalvo
