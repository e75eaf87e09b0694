// The code buffer: where compiled code goes in the Code Dict Area, and the
// access to code already there for the rewrites that patch it.
//
// Code is emitted at CodeBase + CodeHere, which advances, or, while
// EmitRedirect is non-zero, at that address, which advances instead (the
// patching of code compiled earlier). Emission at CodeHere is refused with
// error 43 when it would reach the Data Dict Area (DataLow), or make the open
// definition longer than its word record's 16-bit Size can say.
#pragma once
#include <cstdint>

namespace kalvo {

// The largest code of one definition: its Size field is 16 bits wide.
constexpr uint32_t definition_size_max = 0xFFFF;

uint32_t code_here_address();
void emit_byte(uint8_t b);
void emit_word(uint16_t w);   // little-endian
void emit_dword(uint32_t d);  // little-endian

// Moves CodeHere back to address, which lies in the code just emitted (the
// literal folder removing a push it recognised).
void retract_code_to(uint32_t address);

// Code already emitted, read and rewritten in place; no room check, since
// nothing grows.
uint8_t code_byte(uint32_t address);
uint32_t code_dword(uint32_t address);  // little-endian
void rewrite_code_byte(uint32_t address, uint8_t b);
void rewrite_code_dword(uint32_t address, uint32_t d);

}  // namespace kalvo
