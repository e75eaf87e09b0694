// The ordinary stack words: machine-code routines that always check their
// operands and that compiled code calls.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_ddup(SystemAsm& a);        // ddup ( a b -- a b a b )
void gen_dswap(SystemAsm& a);       // dswap ( a b c d -- c d a b )
void gen_tuck(SystemAsm& a);        // tuck ( a b -- b a b )
void gen_rot(SystemAsm& a);         // rot ( a b c -- b c a )
void gen_minus_rot(SystemAsm& a);   // -rot ( a b c -- c a b )
void gen_drops(SystemAsm& a);       // drops ( xn ... x1 n -- )
void gen_pick(SystemAsm& a);        // pick ( xn ... x1 n -- xn ... x1 xn )
void gen_roll(SystemAsm& a);        // roll ( xn ... x1 n -- xn-1 ... x1 xn )
void gen_minus_roll(SystemAsm& a);  // -roll ( xn ... x1 n -- x1 xn ... x2 )
void gen_depth(SystemAsm& a);       // depth ( -- n )

}  // namespace kalvo
