// The running executable's own file, read back: save.exe copies it and the
// turnkey loader reads the application appended to it. The file is the one
// the process runs, even when its path has since been removed or replaced.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Opens the file for reading; false when it cannot be opened or is larger
// than a DOS file can be (4 GB). Its size in size.
bool own_executable_open(uint32_t& size);

// Reads count bytes at offset; false unless all of them could be read.
bool own_executable_read(uint32_t offset, void* buffer, uint32_t count);

void own_executable_close();

}  // namespace kalvo::platform
