// The allot words of a defining word's build part: allot, wallot, ballot
// compile calls to rt_allot, rt_wallot, rt_ballot, which give the child its
// block; AllotMore and its companions enlarge that block.
#pragma once
#include <cstdint>

namespace kalvo {

void word_allot();         // allot      compile time
void word_wallot();        // wallot     compile time
void word_ballot();        // ballot     compile time
void word_allot_more();    // AllotMore  compile time
void word_wallot_more();   // WAllotMore compile time
void word_ballot_more();   // BAllotMore compile time

void word_rt_allot();          // rt_allot        ( n -- addr ) n cells
void word_rt_wallot();         // rt_wallot       ( n -- addr ) n 16-bit words
void word_rt_ballot();         // rt_ballot       ( n -- addr ) n bytes
void word_rt_allot_more();     // rt_AllotMore    ( n -- addr )
void word_rt_wallot_more();    // rt_WAllotMore   ( n -- addr )
void word_rt_ballot_more();    // rt_BAllotMore   ( n -- addr )


}  // namespace kalvo
