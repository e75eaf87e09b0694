// The ordinary arithmetic words: machine-code routines that always check
// their operands and that compiled code calls. Divisions are the processor's
// signed division (quotient truncated toward zero, remainder with the sign
// of the dividend); a zero divisor or a quotient beyond 32 bits is error 2.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_slash_mod(SystemAsm& a);       // /mod ( a b -- rem quot )
void gen_mod(SystemAsm& a);             // mod ( a b -- rem )
void gen_star_slash(SystemAsm& a);      // */ ( a b c -- a*b/c ), 64-bit product
void gen_star_slash_mod(SystemAsm& a);  // */mod ( a b c -- rem quot )
void gen_abs(SystemAsm& a);             // abs ( n -- |n| )
void gen_shl(SystemAsm& a);             // shl ( x n -- x<<n ), error 6 on signed overflow
void gen_shr(SystemAsm& a);             // shr ( x n -- x>>n ), logical

}  // namespace kalvo
