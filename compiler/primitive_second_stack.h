// The second-stack words: ordinary words on the running thread's 8-cell
// second stack. Each starts with the second-stack check (error 99 when the
// stack holds fewer cells than the word takes); the words that push onto it
// refuse a ninth cell (error 100) before writing it.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_to_r(SystemAsm& a);      // >r ( x -- ) R( -- x )
void gen_r_from(SystemAsm& a);    // r> ( -- x ) R( x -- )
void gen_r_fetch(SystemAsm& a);   // r ( -- x ) R( x -- x )
void gen_rdup(SystemAsm& a);      // rdup R( x -- x x )
void gen_rdrop(SystemAsm& a);     // rdrop R( x -- )
void gen_rswap(SystemAsm& a);     // rswap R( a b -- b a )
void gen_runder(SystemAsm& a);    // runder R( a b -- b )
void gen_rover(SystemAsm& a);     // rover R( a b -- a b a )
void gen_rbelow(SystemAsm& a);    // rbelow R( a b c -- b c )
void gen_rabove(SystemAsm& a);    // rabove R( a b c -- a b c a )
void gen_rrot(SystemAsm& a);      // rrot R( a b c -- b c a )
void gen_r_minus_rot(SystemAsm& a);  // r-rot R( a b c -- c a b )

}  // namespace kalvo
