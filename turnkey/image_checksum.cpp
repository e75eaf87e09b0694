/*
 * Computes the standard reflected CRC-32 one byte at a time, using a table built at compile time.
 */
#include "turnkey/image_checksum.h"

#include <array>

namespace kalvo {
namespace {

constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> table = make_table();

}  // namespace

// Inverting on entry and exit lets calls be chained: start with 0 and pass each result on. A size
// of 0 returns the checksum unchanged.
uint32_t checksum_update(uint32_t checksum, const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~checksum;
    for (uint32_t i = 0; i < size; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace kalvo
