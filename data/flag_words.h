// The flag-variable words: a flag is true when the first byte of its cell is
// non-zero.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_true_store(SystemAsm& a);   // true!  ( addr -- )
void gen_false_store(SystemAsm& a);  // false! ( addr -- )
void gen_true_query(SystemAsm& a);   // true?  ( addr -- flag )
void gen_false_query(SystemAsm& a);  // false? ( addr -- flag )

}  // namespace kalvo
