// The dual-mode primitives: their routines for the table of built-in words
// and their compile sides, which emit the inline code.
#pragma once

namespace kalvo {

class SystemAsm;

// Stack words.
void gen_dup(SystemAsm& a);  // dup ( x -- x x )
void compile_dup();

// Arithmetic.
void gen_star(SystemAsm& a);  // * ( a b -- a*b )
void compile_star();

}  // namespace kalvo
