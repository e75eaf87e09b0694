// Converting a token to a number in a base: an optional leading "-", then at
// least one digit of the base (letters in either case stand for 10 and up).
#pragma once
#include <cstdint>

namespace kalvo {

bool convert_number(const char* token, uint32_t base, int32_t& value);

// Converts a number to text in a base (2..36), signed; returns the length.
int format_number(int32_t value, uint32_t base, char* out);

}  // namespace kalvo
