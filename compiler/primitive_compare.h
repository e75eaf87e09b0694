// The comparisons: routines of the table of built-in words, dual-mode, whose
// compile sides emit their inline code.
#pragma once

namespace kalvo {

class SystemAsm;

// Comparisons ( a b -- flag ): -1 when the relation holds between a (the
// second cell) and b (the top cell), else 0.
void gen_equal(SystemAsm& a);            // == =
void gen_not_equal(SystemAsm& a);        // != <>
void gen_less(SystemAsm& a);             // <
void gen_less_equal(SystemAsm& a);       // <=
void gen_greater(SystemAsm& a);          // >
void gen_greater_equal(SystemAsm& a);    // >=
void gen_u_less(SystemAsm& a);           // U<
void gen_u_less_equal(SystemAsm& a);     // U<=
void gen_u_greater(SystemAsm& a);        // U>
void gen_u_greater_equal(SystemAsm& a);  // U>=

}  // namespace kalvo
