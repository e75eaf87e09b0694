// The built-in defining words, made as a user makes one: each build part
// allots one cell with rt_allot (and stores the value the child starts
// with), then calls rt_does>, whose inline reference names the word's own
// RunTime field; the run-time part follows. Their children are one cell.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

void gen_variable(SystemAsm& a);  // variable, integer, int: a child does ( -- addr )
void gen_logical(SystemAsm& a);   // logical: ( -- addr ), a flag variable
void gen_iint(SystemAsm& a);      // iint, iinteger ( n -- ): a child does ( -- addr )
void gen_ilogical(SystemAsm& a);  // ilogical ( n -- ): ( -- addr ), a flag variable
void gen_constant(SystemAsm& a);  // constant, const ( n -- ): a child does ( -- n )

// A built-in defining word whose children own one data block of bytes:
// the build part runs size ( params -- params bytes ), allots the block
// with rt_ballot, runs init ( params addr -- ) and does>; a child pushes
// the block's address plus child_offset. self is the word's own name. The
// helpers lie after the run-time part.
void emit_block_defining_word(SystemAsm& a, const char* self, void (*size)(), void (*init)(),
                              uint32_t child_offset = 0);

}  // namespace kalvo
