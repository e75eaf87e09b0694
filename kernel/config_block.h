// The configuration block carried in the executable's data after the marker
// "ZuMaKRTB". A copy made by save.exe has the turnkey flag set and the sizes
// of the appended application filled in; the marker occurs exactly once in
// each executable, which is how the copy finds the block in the file.
//
// After the block's 32 bytes come the host's fields of a saved application:
// where the session that saved it had its code and data block (the code is
// read back to the address it was compiled for), the checksum that a damaged
// or truncated image fails, and the drive it was written to.
#pragma once
#include <cstdint>
#include <cstddef>

namespace kalvo {

constexpr uint32_t drive_root_max = 4096;  // the host's PATH_MAX, NUL included

struct SavedSession {
    uint32_t code_base;        // CodeBase
    uint32_t area_size;        // AreaTop - CodeBase: the -m size, or what all free memory was
    uint32_t system_code_end;  // SystemCodeEnd: the same executable gives the same
    uint32_t checksum;         // CRC-32 of the block (this field 0) and of the appended parts
    char drive_root[drive_root_max];  // the host directory of the drive
};

struct ConfigBlock {
    char marker[8];
    uint8_t turnkey;       // 0 as shipped, 0xFF in an executable carrying an application
    uint8_t filler[3];     // copied unchanged
    uint32_t entry_offset; // the entry word's code, from CodeBase
    uint32_t image_size;   // S: the copied executable; the application starts here
    uint32_t code_size;    // C
    uint32_t ddir_offset;  // S + C (written, not read)
    uint32_t ddir_size;    // D: 16 bytes per data record
    SavedSession saved;
};
static_assert(offsetof(ConfigBlock, saved) == 32, "the block's layout is a file format");

extern volatile ConfigBlock config_block;

inline bool turnkey_flag() { return config_block.turnkey == 0xFF; }

// A plain copy of the block as the executable carries it.
ConfigBlock read_config_block();

// Offset of the block's marker in an executable's bytes, or -1.
long find_config_block(const uint8_t* image, unsigned long size);

}  // namespace kalvo
