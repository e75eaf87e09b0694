// The top of the interpreter: quit resets the interpreter's state, runs the
// start-up script once and falls into the main loop; every error comes back
// here.
#pragma once

namespace kalvo {

// Runs on thread 0's system stack (see restart_on_system_stack); never
// returns.
[[noreturn]] void quit();

// The word quit: quit on a fresh system stack, every frame abandoned.
void word_quit();

// Resets the thread table to thread 0 alone and empties its stacks.
void reset_stacks();

// Resets the thread table to thread 0 alone; the stacks keep their cells.
void reset_threads();

// The banner, printed once when no load file is open.
void print_banner();

}  // namespace kalvo
