#include "console/key_table.h"

#include "platform/dos_files.h"

namespace kalvo {

uint8_t key_table[(key_records_max + 1) * key_record_size];

KeyFileStatus load_key_table(const char* dos_name, uint16_t& dos_error) {
    // Deny-all sharing: nobody changes the file while it is read.
    constexpr uint8_t read_deny_all = 0x10;
    platform::DosResult opened = platform::dos_open(dos_name, read_deny_all);
    if (opened.carry) {
        dos_error = uint16_t(opened.value);
        return KeyFileStatus::open_failed;
    }
    uint16_t handle = uint16_t(opened.value);
    uint16_t count = 0;
    KeyFileStatus status = KeyFileStatus::bad_format;
    platform::DosResult got = platform::dos_read(handle, &count, 2);
    // More than 110 records would run past the table.
    if (!got.carry && got.value == 2 && count <= key_records_max) {
        uint32_t bytes = uint32_t(count) * key_record_size;
        got = platform::dos_read(handle, key_table, bytes);
        if (!got.carry && got.value == bytes) {
            // The terminator: record N's scan word (at offset 8) is 0.
            key_table[bytes + 8] = 0;
            key_table[bytes + 9] = 0;
            status = KeyFileStatus::loaded;
        }
    }
    platform::dos_close(handle);
    return status;
}

}  // namespace kalvo
