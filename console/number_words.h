// Printing numbers.
#pragma once

namespace kalvo {

void word_dot();  // .  ( n -- ): signed, in the current base, no blank after

}  // namespace kalvo
