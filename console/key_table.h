// The key table that the keyboard layout file fills: at most 110 key records
// of 18 bytes and a terminator record whose scan word is 0.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr int key_records_max = 110;
constexpr int key_record_size = 18;

extern uint8_t key_table[(key_records_max + 1) * key_record_size];

enum class KeyFileStatus { loaded, open_failed, bad_format };

// Reads a layout file (a u16 count, then the records) into the key table and
// writes the terminator. dos_error receives the DOS code of a failed open.
KeyFileStatus load_key_table(const char* dos_name, uint16_t& dos_error);

}  // namespace kalvo
