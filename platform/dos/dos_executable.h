// Writing an executable file into the drive, for save.exe. The bytes go to
// a new file beside the named one, which replaces it, with the execute bits
// that the host's file mask allows, only once every byte was written: a
// failure on the way (a full disk, say) leaves the name as it was and no
// part of the new file behind.
//
// One executable is written at a time; the steps take no memory.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Starts the file that is to take the DOS name. Errors, with DOS's codes:
// those of the name's resolution, and 5 (access denied) when the name is a
// directory or a device, a read-only file, a file open through a handle, or
// a link to a missing file. Returns 0 or the error.
uint16_t executable_begin(const char* dos_name);

// Appends count bytes. 0, or the error (a full disk gives 5 after the
// bytes that fitted, like any failed write); after an error only
// executable_abandon is left.
uint16_t executable_write(const void* data, uint32_t count);

// Closes the new file and puts it in place under the name. 0 or the error;
// on an error nothing is left of the new file.
uint16_t executable_finish();

// Removes the unfinished new file.
void executable_abandon();

}  // namespace kalvo::platform
