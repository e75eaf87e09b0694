// WordName$'s two run-time routines and the string they return.
//
// The routines find the word whose code contains a return address and
// return its name as a string in one 49-byte buffer (a 16-byte header whose
// length and maximum are the name's length, then the name), or -1:
//   of-current: its own return address (the word executing WordName$);
//   of-caller:  the return address one cell deeper, that of the word that
//               called the current word (what a defining word's run-time
//               part, reached from the child's call, wants: the child).
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

// Emits both routines into the system's code, among the shared routines.
void emit_word_name_routines(SystemAsm& a);

// Load addresses of the routines (0 until emitted).
uint32_t word_name_of_current_routine();
uint32_t word_name_of_caller_routine();

// The body address of the buffer, one of the system's own strings.
uint32_t word_name_string();

}  // namespace kalvo
