// The built-in defining words, made as a user makes one: each build part
// allots one cell with rt_allot (and stores the value the child starts
// with), then calls rt_does>, whose inline reference names the word's own
// RunTime field; the run-time part follows. Their children are one cell.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_variable(SystemAsm& a);  // variable, integer, int: a child does ( -- addr )
void gen_logical(SystemAsm& a);   // logical: ( -- addr ), a flag variable
void gen_iint(SystemAsm& a);      // iint, iinteger ( n -- ): a child does ( -- addr )
void gen_ilogical(SystemAsm& a);  // ilogical ( n -- ): ( -- addr ), a flag variable
void gen_constant(SystemAsm& a);  // constant, const ( n -- ): a child does ( -- n )

// The end of a built-in defining word's build part: rt_does> with its
// inline reference to self's RunTime field, which is set to the next
// address: the run-time part that the caller emits there.
void emit_does_part(SystemAsm& a, const char* self);

}  // namespace kalvo
