// The string literal `"` (also `s"` and `c"`), `."` and rt_", the run-time
// routine of a compiled literal. The text begins one character after the
// word and ends at the next double quote of the line, with two escapes (a
// doubled backslash, a backslash and two hex digits); interpreted it goes
// into the scratch string, compiled it goes
// inline with its header after a call of rt_":
//    E8 rt_"   16-byte header (length = maximum, owner -1)   text   00
#pragma once

namespace kalvo {

class SystemAsm;

void word_string_literal();        // "  s"  c"  ( -- s ), immediate
void word_dot_quote();             // ."  ( -- ), immediate: the literal, then type
void gen_rt_string(SystemAsm& a);  // rt_"  ( -- s )

}  // namespace kalvo
