// Letter case of single characters in the PC's code page 437: charuppercase
// maps a..z and the accented letters to their plain capitals, charlowercase
// maps only A..Z.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

// The capital of c, or c itself when it has none in the table.
uint8_t char_upper(uint8_t c);

void gen_char_uppercase(SystemAsm& a);  // charuppercase ( c -- C )
void gen_char_lowercase(SystemAsm& a);  // charlowercase ( c -- c' )

}  // namespace kalvo
