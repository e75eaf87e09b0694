/*
 * Carries file calls to DOS, which is handed names and data at low addresses. What lies higher is
 * staged first: a name in the scratch string, data in the transfer buffer, one chunk at a time.
 * The DOS work runs with Ctrl-Break held off, and the result has carry set with an error code or
 * clear with a value. Both staging places are shared by the calls here, so what they hold lasts
 * only until the next staging.
 */
#include "files/file_primitives.h"

#include <cstring>

#include "kernel/ctrl_break.h"
#include "kernel/data_records.h"
#include "kernel/scratch_string.h"
#include "kernel/system_vars.h"
#include "platform/bios/bios_data.h"
#include "platform/process/memory_map.h"

namespace kalvo {
namespace {

using platform::DosResult;

DosResult failure(uint16_t dos_error) { return DosResult{true, dos_error}; }

// Decides whether DOS gets the pointer itself or a staged copy.
bool in_low_memory(const void* p) { return uintptr_t(p) < low_memory_limit; }

char* transfer_buffer() { return reinterpret_cast<char*>(uintptr_t(sys.DosBuffer)); }

// The graphics window is the adapter's memory behind its data path, not
// plain bytes: a chunk that touches it is copied byte by byte through the
// linear view, as the processor's own accesses reach it.
bool touches_graphics_window(const void* p, uint32_t n) {
    return platform::touches_graphics_window(uint32_t(uintptr_t(p)), n);
}
// Only the program's side is tested for the graphics window; the other side is the transfer
// buffer.
void copy_from_program(char* to, const char* from, uint32_t n) {
    if (!touches_graphics_window(from, n)) return void(std::memcpy(to, from, n));
    for (uint32_t i = 0; i < n; ++i) to[i] = char(platform::linear_read(uint32_t(uintptr_t(from + i)), 1));
}
void copy_to_program(char* to, const char* from, uint32_t n) {
    if (!touches_graphics_window(to, n)) return void(std::memcpy(to, from, n));
    for (uint32_t i = 0; i < n; ++i) platform::linear_write(uint32_t(uintptr_t(to + i)), uint8_t(from[i]), 1);
}

// The name as DOS gets it, or nullptr when it does not fit the scratch
// string's body: no longer name can reach DOS, which calls it a path that
// does not exist.
const char* staged_name(const char* name) {
    if (in_low_memory(name)) return name;
    size_t length = strnlen(name, staged_name_max);
    // strnlen stops at staged_name_max, so reaching it means that no NUL was found in that many
    // characters; the longest name accepted has staged_name_max - 1. A name already in low memory
    // is not measured.
    if (length == staged_name_max) return nullptr;
    return reinterpret_cast<const char*>(uintptr_t(set_scratch_string(name, uint32_t(length))));
}

// A DOS call on a name, Ctrl-Break held off around it.
template <typename Call>
DosResult on_name(const char* name, Call call) {
    // Held off before the staging, so that copying the name and the DOS call that reads it form
    // one stretch. A name that is refused still passes the restore below.
    ctrl_break_off();
    const char* staged = staged_name(name);
    DosResult result = staged ? call(staged) : failure(platform::dos_path_not_found);
    ctrl_break_restore();
    return result;
}

// A count of two and a half transfer buffers is read as two full chunks and a half one. An error
// in a later chunk returns the error alone, although the earlier chunks are already in the
// caller's memory.
DosResult read_chunks(uint16_t handle, char* to, uint32_t count) {
    uint32_t total = 0;
    do {
        uint32_t chunk = count - total < transfer_buffer_size ? count - total : transfer_buffer_size;
        char* place = to + total;
        char* buffer = in_low_memory(place) ? place : transfer_buffer();
        DosResult got = platform::dos_read(handle, buffer, chunk);
        if (got.carry) return got;
        // Only the bytes DOS delivered are copied, so a short read leaves the memory after them
        // untouched.
        if (buffer != place) copy_to_program(place, buffer, got.value);
        total += got.value;
        if (got.value < chunk) break;  // the end of the file
    } while (total < count);
    return DosResult{false, total};
}

DosResult write_chunks(uint16_t handle, const char* from, uint32_t count) {
    uint32_t total = 0;
    // The body runs once even for a count of 0, so that the call still reaches DOS, where a write
    // of no bytes sets the end of the file at the current position.
    do {
        uint32_t chunk = count - total < transfer_buffer_size ? count - total : transfer_buffer_size;
        const char* place = from + total;
        const char* buffer = place;
        if (!in_low_memory(place)) {
            copy_from_program(transfer_buffer(), place, chunk);
            buffer = transfer_buffer();
        }
        DosResult put = platform::dos_write(handle, buffer, chunk);
        if (put.carry) return put;
        total += put.value;
        // A full disk is no carry: the caller has to compare the returned total with its count, as
        // write_temp_file does.
        if (put.value < chunk) break;  // the disk is full
    } while (total < count);
    return DosResult{false, total};
}

}  // namespace

FileResult file_open(const char* name, uint8_t mode) {
    return on_name(name, [&](const char* n) { return platform::dos_open(n, mode); });
}

FileResult file_extended_open(const char* name, uint16_t mode, bool may_create, uint16_t* action_taken) {
    // Both actions open an existing file; only open_or_create also makes a missing one.
    constexpr uint16_t open_only = 0x01, open_or_create = 0x11;
    uint16_t action = may_create ? open_or_create : open_only;
    return on_name(name, [&](const char* n) { return platform::dos_extended_open(n, mode, 0, action, action_taken); });
}

FileResult file_create(const char* name, uint16_t attributes) {
    return on_name(name, [&](const char* n) { return platform::dos_create(n, attributes); });
}

FileResult file_delete(const char* name) {
    return on_name(name, [](const char* n) { return platform::dos_delete(n); });
}

FileResult file_rename(const char* old_name, const char* new_name) {
    size_t new_length = strnlen(new_name, staged_name_max);
    if (new_length == staged_name_max) return failure(platform::dos_path_not_found);
    const char* new_staged = new_name;
    if (!in_low_memory(new_name)) {
        // The new name goes to the transfer buffer because on_name may need the scratch string for
        // the old one, and DOS reads both names in the same call. The extra byte is the NUL.
        std::memcpy(transfer_buffer(), new_name, new_length + 1);
        new_staged = transfer_buffer();
    }
    return on_name(old_name, [&](const char* n) { return platform::dos_rename(n, new_staged); });
}

// The value is 1 or 0 with carry clear; a missing path counts as a missing file, and other errors
// come back with carry set. not_found may be null and is written only when the answer is 0.
FileResult file_exists(const char* name, uint16_t* not_found) {
    DosResult r = on_name(name, [](const char* n) { return platform::dos_get_attributes(n); });
    if (!r.carry) return DosResult{false, 1};
    if (r.value != platform::dos_file_not_found && r.value != platform::dos_path_not_found) return r;
    if (not_found) *not_found = uint16_t(r.value);
    return DosResult{false, 0};
}

FileResult file_read(uint16_t handle, void* buffer, uint32_t count) {
    ctrl_break_off();
    DosResult result = read_chunks(handle, static_cast<char*>(buffer), count);
    ctrl_break_restore();
    return result;
}

FileResult file_write(uint16_t handle, const void* buffer, uint32_t count) {
    ctrl_break_off();
    DosResult result = write_chunks(handle, static_cast<const char*>(buffer), count);
    ctrl_break_restore();
    return result;
}

FileResult file_seek(uint16_t handle, uint8_t method, int32_t offset) {
    ctrl_break_off();
    DosResult result = platform::dos_seek(handle, offset, method);
    ctrl_break_restore();
    return result;
}

// Moving by 0 from the current position changes nothing and returns that position.
FileResult file_position(uint16_t handle) { return file_seek(handle, 1, 0); }

// Measures by seeking to the end and back: at position 100 of a 5000-byte file the seeks return
// 100, 5000 and 100, and the result is 5000.
FileResult file_size(uint16_t handle) {
    ctrl_break_off();
    DosResult result = platform::dos_seek(handle, 0, 1);
    if (!result.carry) {
        uint32_t position = result.value;
        result = platform::dos_seek(handle, 0, 2);
        if (!result.carry) {
            DosResult back = platform::dos_seek(handle, int32_t(position), 0);
            // If the way back fails, its error replaces the size, since the position is no longer
            // the caller's.
            if (back.carry) result = back;
        }
    }
    ctrl_break_restore();
    return result;
}

FileResult file_close(uint16_t handle) {
    ctrl_break_off();
    DosResult result = platform::dos_close(handle);
    ctrl_break_restore();
    return result;
}

}  // namespace kalvo
