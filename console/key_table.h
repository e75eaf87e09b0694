// The key table that the keyboard layout file fills: at most 110 key records
// of 18 bytes and a terminator record whose scan word is 0. The first seven
// records have fixed roles (the break key, two Shift, two Ctrl, two Alt
// keys); the keyboard driver translates through the rest.
//
// The key-name table links the named keys (cursor, editing, function keys,
// the Alt letters) to their records, so that the fkeys words give the codes
// of whatever layout file was loaded last.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr int key_records_max = 110;

// The four codes of a record, by modifier class.
enum KeyClass : int { key_plain = 0, key_shift = 1, key_ctrl = 2, key_alt = 3 };
constexpr int key_class_count = 4;

constexpr uint16_t key_code_none = 0xFFFF;   // no code of its own: synthesized
constexpr uint16_t scan_e0_prefix = 0xE000;  // high byte of an E0 key's scan word
constexpr uint16_t key_e0_bit = 0x80;        // marks a synthesized E0 key code

// The same layout in the file and in memory (no padding: every field falls
// on its own alignment).
struct KeyRecord {
    char name[8];  // NUL-terminated, at most 7 characters
    uint16_t scan;  // make code in the low byte, 0xE0 in the high byte for an E0 key; 0 ends
    uint16_t codes[key_class_count];
};
static_assert(sizeof(KeyRecord) == 18);

extern KeyRecord key_table[key_records_max + 1];

// The code of a key that has none for a class: the class (1 plain, 2 Shift,
// 4 Ctrl, 8 Alt) in the high byte, the make code in the low byte, plus 0x80
// for an E0 key.
constexpr uint16_t synthesized_key_code(KeyClass c, uint16_t scan) {
    return uint16_t((1u << c) << 8 | (scan & 0x7F) | ((scan & scan_e0_prefix) ? key_e0_bit : 0));
}

enum class KeyFileStatus { loaded, open_failed, bad_format, name_missing };

// Loads a layout file (a u16 count, then the records) and links the key
// names. The table changes only when the whole file was read and every key
// name was found in it: otherwise the layout in use stays. dos_error
// receives the DOS code of a failed open.
KeyFileStatus load_key_table(const char* dos_name, uint16_t& dos_error);

// After name_missing at start-up, when there is no layout to keep: prints
// "Invalid key file, at " and the address of the first missing name, and
// ends the program.
[[noreturn]] void end_with_invalid_key_file();

// The key-name table: 51 names, in the order the fkeys words use them.
constexpr int key_name_count = 51;
enum KeyNameEntry : int {
    key_name_ins = 0,       // INS DEL HOME END PGUP PGDN UP DOWN LEFT RIGHT ESC N-+ N--
    key_name_f1 = 13,       // F1 .. F12
    key_name_alt_a = 25,    // the letters A Z E R T Y U I O P Q S D F G H J K L M W X C V B N
};
const char* key_name(int entry);

// Links every name of the key-name table to the first record of table (up to
// its terminator) that carries it, filling that record's missing codes with
// synthesized ones. Returns -1, or the first entry without a record (nothing
// is linked then). The links point into key_table at the same index.
int link_key_names(KeyRecord* table);

// The codes of a named key's record, through its link (plain code first);
// nullptr before a layout was linked.
const uint16_t* named_key_codes(int entry);
// A named key's code of one class; 0 before a layout was linked.
uint16_t named_key_code(int entry, KeyClass c);

}  // namespace kalvo
