// The memory words: routines of the table of built-in words. The dual-mode
// ones emit their inline code in compile state; the ordinary ones are
// machine-code routines that always check their operands, except ? C? W?,
// which print through C++.
#pragma once

namespace kalvo {

class SystemAsm;

// Dual-mode memory words; the address is checked against DataLow..DataHigh
// in execute state always, in compiled code while ?safe is on (error 7).
void gen_fetch(SystemAsm& a);        // @  ( addr -- x )
void gen_c_fetch(SystemAsm& a);      // C@ ( addr -- c ), zero-extended
void gen_w_fetch(SystemAsm& a);      // W@ ( addr -- w ), zero-extended
void gen_store(SystemAsm& a);        // !  ( x addr -- )
void gen_c_store(SystemAsm& a);      // C! ( c addr -- ), the low 8 bits
void gen_w_store(SystemAsm& a);      // W! ( w addr -- ), the low 16 bits
void gen_plus_store(SystemAsm& a);   // +! ( n addr -- ), overflow trap
void gen_minus_store(SystemAsm& a);  // -! ( n addr -- ), overflow trap

// Ordinary memory words.
void gen_star_store(SystemAsm& a);   // *! ( n addr -- ) cell := cell * n, overflow trap; checked
void gen_slash_store(SystemAsm& a);  // /! ( n addr -- ) cell := n / cell; checked
void gen_paren_fetch(SystemAsm& a);    // (@)  unchecked
void gen_paren_c_fetch(SystemAsm& a);  // (C@) unchecked
void gen_paren_w_fetch(SystemAsm& a);  // (W@) unchecked
void gen_paren_store(SystemAsm& a);    // (!)  unchecked
void gen_paren_c_store(SystemAsm& a);  // (C!) unchecked
void gen_paren_w_store(SystemAsm& a);  // (W!) unchecked
void gen_bracket_fetch(SystemAsm& a);    // [@]  ( linear-addr -- x )
void gen_bracket_c_fetch(SystemAsm& a);  // [C@] ( linear-addr -- c )
void gen_bracket_w_fetch(SystemAsm& a);  // [W@] ( linear-addr -- w )
void word_query();    // ?  ( addr -- ) fetch a cell and print it as . does; unchecked
void word_c_query();  // C? ( addr -- ) the same with a byte
void word_w_query();  // W? ( addr -- ) the same with 16 bits

// Pieces shared by the memory words' routines.
enum class Access : unsigned char { cell, byte, word };  // 4, 1 and 2 bytes wide
// bound eax, [DataLow]: processor exception 5, error 7, unless
// DataLow <= EAX <= DataHigh.
void emit_data_bound(SystemAsm& a);
// EAX = the cell, byte or 16 bits at [EAX], zero-extended.
void emit_load(SystemAsm& a, Access width);
// The two cells of ( x addr -- ): EBX = addr, bound-checked when asked while
// both are still on the stack, EAX = x; then both are dropped.
void emit_store_operands(SystemAsm& a, bool checked);
// Whole routines: ( addr -- x ) and ( x addr -- ), with or without the
// bound check.
void emit_fetch_routine(SystemAsm& a, Access width, bool checked);
void emit_store_routine(SystemAsm& a, Access width, bool checked);

}  // namespace kalvo
