// .dis: a word's machine code as 386 instructions, for the few that the
// system generates most: instructions without operands, the relative
// branches, and the instructions whose register lies in the opcode's low
// three bits. Every other byte is listed as [xx] and decoding goes on at
// the next byte. One prefix is recognised: 66 (operand size), or 67, which
// changes nothing. Development edition.
#pragma once
#include <cstdint>

namespace kalvo {

struct DecodedInstruction {
    uint32_t length;  // bytes, the prefix included
    char text[80];
};

// One instruction at address: numbers with `.` in the current base,
// addresses with 08H., 4-byte branch targets named after the word whose
// code holds them.
DecodedInstruction decode_instruction(uint32_t address);

void word_dot_dis();  // .dis ( "name" -- )

}  // namespace kalvo
