// What the compile-time control words share: the running address of their
// run-time words and the marking of branch targets for the optimiser.
#pragma once
#include <cstdint>

namespace kalvo {

// The running address of a built-in run-time word, by its name in the table
// of built-in words.
uint32_t run_time_word(const char* name);

// The code at HERE is a branch target: no literal before it may be folded
// into code after it (OptBarrier = HERE).
void mark_branch_target();
// The code at HERE follows a conditional jump out (if, while) and is
// reached from it alone: no literal before it may be folded into code after
// it, but what registers hold on the way in holds here.
void mark_fall_through();

}  // namespace kalvo
