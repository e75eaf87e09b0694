// Numbers as text and text as numbers: the digit values, the power tables
// of the bases 2..36 and the parser that `number`, the interpreter and
// `$convnb` share.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr uint32_t base_min = 2;
constexpr uint32_t base_max = 36;  // ten digits and 26 letters

// '0'..'9' are 0..9, 'A'..'Z' and 'a'..'z' 10..35; any other character -1.
int digit_value(char c);

// The digit character of 0..35: '0'..'9', then upper-case letters.
inline char digit_char(uint32_t d) { return char(d < 10 ? '0' + d : 'A' + d - 10); }

// The power table of a base 2..36: b^0, b^1, ... b^k and a zero dword after
// them, k the largest exponent with b^k below 2^31 (base 9 runs to 9^10 and
// base 11 to 11^9).
const uint32_t* power_table(uint32_t base);

// Adds up the digits first..end-1 from the last one: digit × b^k modulo
// 2^32, added with a signed overflow test. False when a character is not a
// digit of the base (value untouched). Error 105, naming `shown`, when an
// addition overflows or a non-zero digit lies beyond the table's powers.
bool sum_digits(const char* first, const char* end, uint32_t base, int32_t& value, const char* shown);

// `number` on a NUL-terminated text in a base: an optional "-", then at
// least one digit. False for anything else, and for a base outside 2..36.
// Error 105 as sum_digits, naming `shown` (the text itself when null).
bool convert_number(const char* text, uint32_t base, int32_t& value, const char* shown = nullptr);

// A number as the system's own reports print it, signed, in a base 2..36
// (10 for any other), without the pictured-output buffer (so that a report never disturbs a
// conversion in progress); returns the length, at most 33 characters.
int format_number(int32_t value, uint32_t base, char* out);

}  // namespace kalvo
