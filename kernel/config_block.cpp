#include "kernel/config_block.h"

namespace kalvo {

// In initialised data, so that the block is part of the executable's file.
__attribute__((used)) volatile ConfigBlock config_block = {
    {'Z', 'u', 'M', 'a', 'K', 'R', 'T', 'B'}, 0, {0, 0, 0}, 0, 0, 0, 0, 0, {}};

ConfigBlock read_config_block() {
    // Byte by byte: the block is volatile so that no read of it is folded
    // into the shipped values.
    ConfigBlock copy;
    auto* to = reinterpret_cast<uint8_t*>(&copy);
    const volatile uint8_t* from = reinterpret_cast<const volatile uint8_t*>(&config_block);
    for (size_t i = 0; i < sizeof copy; ++i) to[i] = from[i];
    return copy;
}

long find_config_block(const uint8_t* image, unsigned long size) {
    // Compared against the block itself rather than a second copy of the
    // marker text, which would be a second occurrence in the executable.
    const volatile char* marker = config_block.marker;
    for (unsigned long i = 0; i + 8 <= size; ++i) {
        int k = 0;
        while (k < 8 && image[i + k] == uint8_t(marker[k])) ++k;
        if (k == 8) return long(i);
    }
    return -1;
}

}  // namespace kalvo
