// The configuration block carried in the executable's data after the marker
// "ZuMaKRTB". A copy made by save.exe has the turnkey flag set and the sizes
// of the appended application filled in; the marker occurs exactly once in
// each executable, which is how the copy finds the block in the file.
#pragma once
#include <cstdint>

namespace kalvo {

struct ConfigBlock {
    char marker[8];
    uint8_t turnkey;       // 0 as shipped, 0xFF in an executable carrying an application
    uint8_t filler[3];     // copied unchanged
    uint32_t entry_offset; // the entry word's code, from CodeBase
    uint32_t image_size;   // S: the copied executable; the application starts here
    uint32_t code_size;    // C
    uint32_t ddir_offset;  // S + C (written, not read)
    uint32_t ddir_size;    // D: 16 bytes per data record
};
static_assert(sizeof(ConfigBlock) == 32, "the block's layout is a file format");

extern volatile ConfigBlock config_block;

inline bool turnkey_flag() { return config_block.turnkey == 0xFF; }

// Offset of the block's marker in an executable's bytes, or -1.
long find_config_block(const uint8_t* image, unsigned long size);

}  // namespace kalvo
