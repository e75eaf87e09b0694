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

}  // namespace kalvo
