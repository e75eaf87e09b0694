// The control-structure words: conditionals, indefinite and counted loops,
// case selection, ?enought and the loop indices. The compile-time words are
// C++ bodies (immediate, compile state only); they keep their records on
// the structure stack (compiler/structures.h) and back-patch their jumps.
// The run-time words and i ... m are machine code that compiled loops call:
// they keep the loop and case state in the running thread's block
// (compiler/loop_frames.h) and branch through the inline offset that
// follows their call.
#pragma once

namespace kalvo {

class SystemAsm;

// Conditionals and indefinite loops (compiler/control_conditionals.cpp).
void word_if();
void word_else();
void word_then();  // then, endif
void word_begin();
void word_again();
void word_until();
void word_while();
void word_repeat();
void word_loop0();  // begin ... loop0: the local counter 0, decremented, not zero
void word_loop1();
void word_loop2();
void word_loop3();

// Counted loops (compiler/control_counted.cpp).
void word_times();
void word_endtimes();
void word_do();
void word_enddo();        // enddo, loop
void word_plus_enddo();   // +enddo, +loop
void word_plus_uenddo();  // +uenddo, +uloop
void word_make();
void word_plus_make();
void word_endmake();
void word_when();
void word_notwhen();

// Their run-time words (compiler/control_loop_runtime.cpp).
void gen_rt_times(SystemAsm& a);       // ( n -- ), inline offset past the loop
void gen_rt_endtimes(SystemAsm& a);    // inline offset back to the body
void gen_rt_do(SystemAsm& a);          // ( limit start -- ), no offset
void gen_rt_enddo(SystemAsm& a);       // inline offset back to the body
void gen_rt_plus_enddo(SystemAsm& a);  // ( n -- ), inline offset back
void gen_rt_plus_uenddo(SystemAsm& a); // ( n -- ), inline offset back
void gen_rt_make(SystemAsm& a);        // ( start limit -- ), offset past the loop
void gen_rt_plus_make(SystemAsm& a);   // ( start limit step -- ), offset past
void gen_rt_endmake(SystemAsm& a);     // inline offset back to the body
void gen_rt_when(SystemAsm& a);        // ( flag -- ), offset out of the loop
void gen_rt_notwhen(SystemAsm& a);     // ( flag -- ), offset out of the loop

// The loop indices ( -- index ), innermost (i) to fifth (m).
void gen_loop_index_i(SystemAsm& a);
void gen_loop_index_j(SystemAsm& a);
void gen_loop_index_k(SystemAsm& a);
void gen_loop_index_l(SystemAsm& a);
void gen_loop_index_m(SystemAsm& a);

// Case selection (compiler/control_case.cpp).
void word_case();
void word_of();
void word_endof();
void word_tipof();
void word_endcase();
void gen_rt_case(SystemAsm& a);     // ( x -- )
void gen_rt_of(SystemAsm& a);       // ( y -- ), offset to the next test
void gen_rt_endcase(SystemAsm& a);  // ( -- )

// The declared stack depth (compiler/control_enought.cpp).
void word_enought();                  // n ?enought
void gen_rt_enought(SystemAsm& a);    // rt_?enought ( n -- )

}  // namespace kalvo
