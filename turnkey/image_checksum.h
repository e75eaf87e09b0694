// The checksum of a saved application: CRC-32 (the polynomial of zip and
// Ethernet, reflected, 0xEDB88320), over the configuration block with its
// checksum field 0, then the appended parts in file order. A bit flipped or
// a part cut off anywhere in them changes it.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr uint32_t checksum_start = 0;

// The running checksum after size more bytes.
uint32_t checksum_update(uint32_t checksum, const void* data, uint32_t size);

}  // namespace kalvo
