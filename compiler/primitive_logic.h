// The logic words and the flag constants: routines of the table of built-in
// words, dual-mode, whose compile sides emit their inline code.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_and(SystemAsm& a);     // and ( a b -- a&b )
void gen_or(SystemAsm& a);      // or ( a b -- a|b )
void gen_xor(SystemAsm& a);     // xor ( a b -- a^b )
void gen_invert(SystemAsm& a);  // invert not ( x -- ~x )
void gen_false(SystemAsm& a);   // false off ( -- 0 ): pushes the flag, stores nothing
void gen_true(SystemAsm& a);    // true on ( -- -1 )

}  // namespace kalvo
