// The dual-mode primitives: their routines for the table of built-in words
// and their compile sides, which emit the inline code.
#pragma once

namespace kalvo {

class SystemAsm;

// Stack words.
void gen_drop(SystemAsm& a);   // drop ( x -- )
void gen_ddrop(SystemAsm& a);  // ddrop ( x1 x2 -- )
void gen_dup(SystemAsm& a);    // dup ( x -- x x )
void gen_swap(SystemAsm& a);   // swap ( a b -- b a )
void gen_over(SystemAsm& a);   // over ( a b -- a b a )
void gen_above(SystemAsm& a);  // above ( a b c -- a b c a )
void gen_under(SystemAsm& a);  // under, nip ( a b -- b )
void gen_below(SystemAsm& a);  // below ( a b c -- b c )
void compile_drop();
void compile_ddrop();
void compile_dup();
void compile_swap();
void compile_over();
void compile_above();
void compile_under();
void compile_below();

// Arithmetic.
void gen_negate(SystemAsm& a);  // negate ( n -- -n )
void gen_plus(SystemAsm& a);    // + ( a b -- a+b )
void gen_minus(SystemAsm& a);   // - ( a b -- a-b )
void gen_star(SystemAsm& a);    // * ( a b -- a*b )
void gen_slash(SystemAsm& a);   // / ( a b -- a/b )
void gen_min(SystemAsm& a);     // min ( a b -- min )
void gen_max(SystemAsm& a);     // max ( a b -- max )
void gen_umin(SystemAsm& a);    // umin ( u1 u2 -- umin )
void gen_umax(SystemAsm& a);    // umax ( u1 u2 -- umax )
void compile_negate();
void compile_plus();
void compile_minus();
void compile_star();
void compile_slash();
void compile_min();
void compile_max();
void compile_umin();
void compile_umax();

}  // namespace kalvo
