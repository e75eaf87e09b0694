// DOS's file, date and time functions (int 21h) over the drive's host
// directory, and the int 21h dispatcher that serves them from a register
// image.
//
// Handles: a process has DOS's 20; 0 to 4 are the standard devices (input,
// output, error, auxiliary, printer), which this system never uses for files:
// its console goes through the BIOS and its own keyboard driver, so they are
// reserved numbers and give "invalid handle". Files get 5 to 19.
//
// Sharing, within this process (the only one): an open that denies all fails
// with "access denied" when the file is already open, and any open fails so
// while a deny-all handle is open; deny-write and deny-read refuse the access
// they deny, both ways. Compatibility mode and deny-none deny nothing. A file
// that is open cannot be deleted.
//
// DOS's read-only attribute is the host's owner write permission: a read-only
// file cannot be opened for writing, created over or deleted.
#pragma once
#include <cstdint>

#include "platform/dos/dos_drive.h"
#include "platform/process/register_image.h"

namespace kalvo::platform {

struct DosResult {
    bool carry;      // failed
    uint32_t value;  // the result, or the DOS error code when carry
};

// DOS's attribute bits.
constexpr uint16_t dos_attribute_read_only = 0x01;
constexpr uint16_t dos_attribute_volume = 0x08;
constexpr uint16_t dos_attribute_directory = 0x10;
constexpr uint16_t dos_attribute_archive = 0x20;

// 3Ch: creates the file, or truncates an existing one; opened for reading and
// writing in compatibility mode. The read-only attribute makes the file
// read-only, the handle still writable. Handle in value.
DosResult dos_create(const char* name, uint16_t attributes);
// 3Dh: mode = access (0 read, 1 write, 2 read/write) | sharing (0x00
// compatibility, 0x10 deny all, 0x20 deny write, 0x30 deny read, 0x40 deny
// none) | 0x80 not inherited (no child processes here: ignored). Other values
// give 12 (invalid access code). Handle in value.
DosResult dos_open(const char* name, uint8_t mode);
// 3Eh.
DosResult dos_close(uint16_t handle);
// 3Fh: the count read, short at the end of the file.
DosResult dos_read(uint16_t handle, void* buffer, uint32_t count);
// 40h: the count written, short when the disk is full. A 0-byte write sets
// the file's size to the current position.
DosResult dos_write(uint16_t handle, const void* buffer, uint32_t count);
// 41h.
DosResult dos_delete(const char* name);
// 56h: renames a file that no handle holds; the new name must not exist (5,
// access denied, as for a directory or a link). Both names on this drive.
DosResult dos_rename(const char* old_name, const char* new_name);
// 42h: origin 0 start, 1 current position, 2 end (others: 1, invalid
// function). The new position in value. A position before the start of the
// file or beyond DOS's 32-bit range is refused with 25 (seek error) and the
// position stays.
DosResult dos_seek(uint16_t handle, int32_t offset, uint8_t origin);
// 4300h: the attributes in value (directory, or archive plus read-only).
DosResult dos_get_attributes(const char* name);
// 6C00h: mode as dos_open (its low byte; the higher bits, critical errors as
// codes and commit on write, change nothing here). action: low nibble for an
// existing file (0 fail with 80, 1 open, 2 open and truncate), high nibble
// for a missing one (0 fail with 2, 1 create with the attributes); others
// give 1. *action_taken: 1 opened, 2 created, 3 truncated.
DosResult dos_extended_open(const char* name, uint16_t mode, uint16_t attributes, uint16_t action,
                            uint16_t* action_taken);

// Whether a handle of this process holds the host file.
bool dos_file_in_use(uint64_t device, uint64_t inode);

// 2Ah and 2Ch, in the host's local time. weekday 0 = Sunday.
struct DosDate {
    uint16_t year;
    uint8_t month, day, weekday;
};
struct DosTime {
    uint8_t hours, minutes, seconds, hundredths;
};
DosDate dos_get_date();
DosTime dos_get_time();

// int 21h with AH = 3Ch, 3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 43h (AL = 0), 56h, 6Ch
// (AL = 0), 2Ah or 2Ch, in DOS's register conventions: names at DS:DX (DS:SI
// for 6Ch; the new name of 56h at ES:DI), buffers at DS:DX, handle in BX, count in CX, seek offset in CX:DX
// and position in DX:AX; carry clear on success, carry and AX = the error code
// on failure. Any other function: carry, AX = 1 (invalid function).
void dos_int21(RegImage& r);

}  // namespace kalvo::platform
