// Memory at the console: dump, 16 bytes a line in hexadecimal, and .dump,
// the machine code of a word.
#pragma once
#include <cstdint>

namespace kalvo {

// The bytes first..last inclusive (nothing when last < first). Every page
// of the range is read before anything is printed, so that a range that
// leaves mapped memory ends in the processor's exception report alone.
void dump_range(uint32_t first, uint32_t last);

void word_dump();       // dump  ( addr x -- ): x a length when below addr, else the last address
void word_dot_dump();   // .dump ( "name" -- )

}  // namespace kalvo
