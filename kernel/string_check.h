// The header test of strings (?String): a string body must lie where strings
// live, and its header must be sound, before any word trusts it.
#pragma once
#include <cstdint>

namespace kalvo {

// Raises error 7 for a body outside the valid string addresses and error 107
// for an unsound header.
void check_string(uint32_t body);

// Only the address part: error 7 unless body lies where strings live.
void check_string_address(uint32_t body);

// Where the system's own strings lie (the executable's image): bodies from
// low to below high. The machine code of the string words tests the same
// ranges as check_string.
uint32_t own_strings_low();
uint32_t own_strings_high();

}  // namespace kalvo
