// How use shows a help text at the console.
#pragma once
#include <cstdint>

namespace kalvo {

// Shows text (up to its NUL) through the BIOS teletype, on a new line,
// wrapping at blanks once a line holds width characters:
//   0x14 starts a new line;
//   0x10 is the indentation mark: the first one of a line sets the indent to
//        its column and is not shown; a later one shows a blank and skips
//        the next indent - 1 bytes (never past the NUL);
//   a blank at or past the width starts a new line that begins with indent
//        blanks (the blank itself is not shown), and the count starts
//        again from 0;
//   every other byte is shown as it is.
// So a wrapped line continues under the text that followed the first mark.
void show_help_text(const char* text, int32_t width);

}  // namespace kalvo
