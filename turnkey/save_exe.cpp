// save.exe. The work that can fail on the user's side (the
// name, the disk) comes after every check that raises an error, and none of
// it raises: a failure gives -1 and leaves no file behind. The running
// system is not changed, but for dust.
//
// The copy of the executable is streamed through the DOS transfer buffer,
// with the configuration block changed on the way, instead of being placed
// whole in free memory: the executable is far larger than a DOS one, and a
// small -m block could not hold it.
#include "turnkey/save_exe.h"

#include <cstring>

#include "data/data_dictionary.h"
#include "dictionary/dictionary.h"
#include "files/file_primitives.h"
#include "kernel/config_block.h"
#include "kernel/ctrl_break.h"
#include "kernel/data_records.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "platform/dos/dos_drive.h"
#include "platform/dos/dos_executable.h"
#include "platform/process/own_executable.h"
#include "turnkey/application_image.h"
#include "turnkey/image_checksum.h"

namespace kalvo {
namespace {

constexpr int32_t failed = -1;
constexpr uint32_t marker_size = sizeof config_block.marker;
constexpr uint32_t dos_name_max = 255;  // what the scratch string's body holds

uint8_t* transfer_buffer() { return reinterpret_cast<uint8_t*>(uintptr_t(sys.DosBuffer)); }

// The first occurrence of the marker in the running executable, or -1. The
// chunks overlap by the marker's length less one, so that a marker across
// two of them is found.
int64_t find_block_in_executable(uint32_t size) {
    for (uint32_t at = 0; at < size;) {
        uint32_t n = size - at < transfer_buffer_size ? size - at : transfer_buffer_size;
        if (!platform::own_executable_read(at, transfer_buffer(), n)) return -1;
        long found = find_config_block(transfer_buffer(), n);
        if (found >= 0) return int64_t(at) + found;
        if (at + n >= size) break;
        at += n - (marker_size - 1);
    }
    return -1;
}

// The block of the new executable: the file's own, with the application's
// fields, the saving session's and the checksum of all of it.
bool make_block(uint32_t block_at, uint32_t image_size, ConfigBlock& block) {
    if (!platform::own_executable_read(block_at, &block, sizeof block)) return false;
    const WordRecord& entry = *word_record(sys.NiaUsed - sizeof(WordRecord));
    block.turnkey = 0xFF;
    block.entry_offset = entry.Code - sys.CodeBase;
    block.image_size = image_size;
    block.code_size = sys.CodeHere - sys.SystemCodeEnd;
    block.ddir_offset = image_size + block.code_size;
    block.ddir_size = sys.DdirUsed - sys.DdirSystemUsed;
    SavedSession& saved = block.saved;
    saved.code_base = sys.CodeBase;
    saved.area_size = sys.AreaTop - sys.CodeBase;
    saved.system_code_end = sys.SystemCodeEnd;
    saved.checksum = 0;
    const char* root = platform::drive_root();
    size_t length = std::strlen(root);
    if (length >= drive_root_max) return false;
    std::memset(saved.drive_root, 0, drive_root_max);
    std::memcpy(saved.drive_root, root, length);
    uint32_t checksum = checksum_update(checksum_start, &block, sizeof block);
    each_appended_part([&](const void* data, uint32_t size) {
        checksum = checksum_update(checksum, data, size);
        return true;
    });
    saved.checksum = checksum;
    return true;
}

// The executable's S bytes, the block replaced by the new one.
bool copy_executable(uint32_t size, uint32_t block_at, const ConfigBlock& block) {
    const auto* block_bytes = reinterpret_cast<const uint8_t*>(&block);
    for (uint32_t at = 0; at < size;) {
        uint32_t n = size - at < transfer_buffer_size ? size - at : transfer_buffer_size;
        uint8_t* chunk = transfer_buffer();
        if (!platform::own_executable_read(at, chunk, n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t in_block = at + i - block_at;
            if (at + i >= block_at && in_block < sizeof block) chunk[i] = block_bytes[in_block];
        }
        if (platform::executable_write(chunk, n)) return false;
        at += n;
    }
    return true;
}

// The new executable under the name: its size, or -1.
int32_t write_application(const char* name) {
    uint32_t size = 0;
    if (!platform::own_executable_open(size)) return failed;
    int64_t block_at = find_block_in_executable(size);
    ConfigBlock block;
    bool ready = block_at >= 0 && uint64_t(block_at) + sizeof block <= size &&
                 make_block(uint32_t(block_at), size, block);
    if (!ready || platform::executable_begin(name)) {
        platform::own_executable_close();
        return failed;
    }
    uint64_t written = size;
    bool ok = copy_executable(size, uint32_t(block_at), block) &&
              each_appended_part([&](const void* data, uint32_t n) {
                  written += n;
                  return platform::executable_write(data, n) == 0;
              });
    platform::own_executable_close();
    // A result is a cell, and a DOS file ends below 2 GB.
    if (ok && written > uint64_t(INT32_MAX)) ok = false;
    if (!ok) {
        platform::executable_abandon();
        return failed;
    }
    return platform::executable_finish() ? failed : int32_t(written);
}

}  // namespace

void word_save_exe() {
    check_params(1);
    uint32_t body = uint32_t(param(0));
    check_string(body);
    // An application compiled nothing: its code was loaded.
    if (sys.CodeHere == sys.SystemCodeEnd || turnkey_flag()) raise_error(err_nothing_to_save);
    // What could not run in the application: a definition still open, a
    // dynamic variable still to be made.
    if (open_definition()) raise_error(err_still_compiling);
    if (sys.DynamicPending) raise_error(err_dynamic_twice);
    const auto& header = *reinterpret_cast<const StringHeader*>(uintptr_t(body) - sizeof(StringHeader));
    char name[dos_name_max + 1];
    bool name_fits = header.length <= dos_name_max;
    if (name_fits) {
        std::memcpy(name, reinterpret_cast<const char*>(uintptr_t(body)), header.length);
        name[header.length] = 0;
    }
    // The blocks packed, so that the application's lie as they will.
    dust();
    ctrl_break_off();
    param(0) = name_fits ? write_application(name) : failed;
    ctrl_break_restore();
}

}  // namespace kalvo
