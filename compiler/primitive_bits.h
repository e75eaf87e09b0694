// The bit-string words: bit n of the string that starts at addr lies in the
// byte addr + n/8 (n may exceed 31). addr must lie within DataLow..DataHigh
// (error 7); only addr itself is checked.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_set_bit(SystemAsm& a);         // SetBit ( n addr -- )
void gen_reset_bit(SystemAsm& a);       // ResetBit ( n addr -- )
void gen_complement_bit(SystemAsm& a);  // ComplBit ( n addr -- )
void gen_get_bit(SystemAsm& a);         // GetBit ( n addr -- flag )

}  // namespace kalvo
