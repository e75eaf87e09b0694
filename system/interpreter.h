// The text interpreter: reads a line from the console or the innermost load
// file and runs its tokens (words found, numbers, vocabulary names,
// character literals, the bytes of [[ ]]).
#pragma once
#include <cstdint>

namespace kalvo {

// Reads the next line (from the innermost load file, else from the console
// after the prompt) and interprets it; returns at its end. The thread table
// is reset to thread 0 first, as before every line.
void interpret_line();

// Interprets the tokens of a line already in place: its text followed by
// two NULs.
void interpret_tokens(char* line);

// The interpreter's main loop over interpret_line; never returns.
[[noreturn]] void interpret();

// Runs a found word: calls its code, then checks the stack for overflow.
void execute_word(uint32_t code);

}  // namespace kalvo
