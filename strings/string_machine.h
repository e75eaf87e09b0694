// The string words that compiled loops call most, as machine code: the
// header tests, $len, $mlen, $==, and $!, $add and add$ while the text fits
// the destination (growing and refusing stay in their C++ bodies). They share one check routine, which
// tests a body in EAX exactly as check_string does (the valid addresses,
// error 7; the header, error 107) and keeps EAX and EBX.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_string_query(SystemAsm& a);          // ?String        ( s -- s ); emits the check routine
void gen_fixed_string_query(SystemAsm& a);    // ?FixedString   ( s -- s )
void gen_dynamic_string_query(SystemAsm& a);  // ?DynamicString ( s -- s )
void gen_string_length(SystemAsm& a);         // $len  ( s -- len )
void gen_string_max_length(SystemAsm& a);     // $mlen ( s -- max )
void gen_string_equal(SystemAsm& a);          // $==   ( s1 s2 -- flag ), only s2 tested
void gen_string_store(SystemAsm& a);          // $!    ( src dest -- )
void gen_string_add(SystemAsm& a);            // $add, $+ ( s1 s2 -- s2' )
void gen_add_string(SystemAsm& a);            // add$, +$ ( s1 s2 -- s1' )

}  // namespace kalvo
