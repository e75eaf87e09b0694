// The string defining words, made as the other built-in defining words are
// (build> ... ballot ... does>): the build part allots the string's block,
// header and body, and writes the header; a child pushes its block's
// address plus 16, the body.
//   fstring ( max -- )       a fixed string: block of max + 17 bytes
//   dstring ( max step -- )  a dynamic string growing in steps of `step`
//   cstring ( addr -- )      a copy of the NUL-terminated text at addr
// A dynamic string must be a word of its own, whose head its growth can
// redirect: as an automatic word it is refused (113), and so is its
// allocation as a dynamic variable (114).
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

// The interpreter's defining-word path asks first: dstring in compile state
// (an automatic word) is error 113, dstring while `dynamic` is pending 114.
void check_string_definition(uint32_t defining_word);

void gen_fstring(SystemAsm& a);
void gen_dstring(SystemAsm& a);
void gen_cstring(SystemAsm& a);

}  // namespace kalvo
