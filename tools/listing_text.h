// The pieces of text that the listings and reports share.
#pragma once
#include <cstdint>

namespace kalvo {

// hex8: 8 upper-case hexadecimal digits and a blank.
void print_hex8_blank(uint32_t value);
// The digits of 02H. or 04H. (the low bits), and a blank.
void print_hex_blank(uint32_t value, int digits);
// The text, then blanks up to width columns, at least one.
void print_padded(const char* text, int width);

}  // namespace kalvo
