// The portio vocabulary: the processor's I/O ports through the platform's
// port decoder. The port is the low 16 bits of the cell; reads are
// zero-extended; a write sends the low 8, 16 or 32 bits. C++ bodies for the
// table of built-in words.
#pragma once

namespace kalvo {

void word_in();    // in   ( port -- x )
void word_win();   // win  ( port -- x ), 16 bits
void word_cin();   // cin  ( port -- x ), 8 bits
void word_out();   // out  ( x port -- )
void word_wout();  // wout ( x port -- )
void word_cout();  // cout ( x port -- )

}  // namespace kalvo
