// Who a word is and who it deals with: winf, the word record with the
// word's callers and calls from the cross-reference index, and .which, the
// word that a compiled call lands in. Development edition.
#pragma once
#include <cstdint>

namespace kalvo {

// The name of the word whose code holds the target of the 5-byte call at
// addr, as a string (a 16-byte header, length = maximum = the name's
// length, owner -1), overwritten by the next call; 0 when no word holds it.
uint32_t which_word_string(uint32_t call_address);
// The same for a target address itself.
uint32_t word_string_at(uint32_t target);

// The word named by the next name of the input line: error 21 without one,
// error 91 when it is not defined.
uint32_t parse_defined_word();

void word_winf();       // winf   ( "name" -- )
void word_dot_which();  // .which ( addr -- name$ | -1 )

}  // namespace kalvo
