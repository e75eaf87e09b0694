// The text interpreter: the token scanner over the current line and the main
// loop.
#pragma once
#include <cstdint>

namespace kalvo {

// parse-name: the next blank-delimited name of the current line, cut in
// place; raises error 21 when the line has none.
char* parse_name();

// Like parse_name, but nullptr at the end of the line.
char* next_token();

// The final NUL of the line being interpreted (words that scan the line
// themselves, such as the string literal, stop there).
char* current_line_end();

// The interpreter's main loop; never returns.
[[noreturn]] void interpret();

// Runs a found word: calls its code, then checks the stack for overflow.
void execute_word(uint32_t code);

}  // namespace kalvo
