// The file primitives: every file access of the system goes through them,
// the loaders' and the file words' alike. Each one holds Ctrl-Break off for
// its whole duration (a break that comes meanwhile is raised as it returns)
// and moves names and data through low memory the way DOS needs them:
//
// - a name at 64 KB or above is copied, with its NUL, into the body of the
//   scratch string before the call (a name in the scratch string already
//   stays where it is);
// - data read into, or written from, an address at 64 KB or above passes
//   through the 32 KB transfer buffer (DosBuffer), one chunk at a time.
//
// The results are DOS's: carry set and the DOS error code in value on a
// failure.
#pragma once
#include <cstdint>

#include "platform/dos/dos_files.h"

namespace kalvo {

using FileResult = platform::DosResult;

// DOS reaches memory below 1 MB through real-mode segment:offset pairs; an
// address below 64 KB is one it can take as it is.
constexpr uint32_t low_memory_limit = 0x10000;
// The transfer buffer that start-up takes from low memory: its size is the
// chunk of every read and write.
constexpr uint32_t transfer_buffer_size = 32768;
// The scratch string's body, which receives staged names: 255 characters
// and their NUL.
constexpr uint32_t staged_name_max = 256;

// 3Dh. mode: access and sharing byte. Handle in value.
FileResult file_open(const char* name, uint8_t mode);
// 6C00h with attribute 0: opens an existing file only (action 1), or also
// creates a missing one (0x11) when may_create. *action_taken: 1 opened,
// 2 created.
FileResult file_extended_open(const char* name, uint16_t mode, bool may_create, uint16_t* action_taken);
// 3Ch: an existing file is truncated to 0.
FileResult file_create(const char* name, uint16_t attributes);
// 3Fh, chunk by chunk: the bytes read, short at the end of the file.
FileResult file_read(uint16_t handle, void* buffer, uint32_t count);
// 40h, chunk by chunk: the bytes written, short when the disk is full. A
// count of 0 is one write of 0 bytes: DOS sets the file's size to the
// current position.
FileResult file_write(uint16_t handle, const void* buffer, uint32_t count);
// 42h: method 0 from the start, 1 from the current position, 2 from the
// end. The new position.
FileResult file_seek(uint16_t handle, uint8_t method, int32_t offset);
// The current position.
FileResult file_position(uint16_t handle);
// The size; the position is where it was.
FileResult file_size(uint16_t handle);
// 3Eh.
FileResult file_close(uint16_t handle);
// 41h.
FileResult file_delete(const char* name);
// 56h: the new name must not exist. The new name is staged in the transfer
// buffer, the old one in the scratch string.
FileResult file_rename(const char* old_name, const char* new_name);
// 4300h: 1 when DOS knows the name, 0 when it answers "file not found" or
// "path not found" (that answer in *not_found); any other answer is a
// failure.
FileResult file_exists(const char* name, uint16_t* not_found);

}  // namespace kalvo
