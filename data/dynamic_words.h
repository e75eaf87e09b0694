// Dynamic variables: a child made while `dynamic` is pending gets a stub
// instead of a block; `alloc name` runs the defining word's build part over
// the stub, which gives it a block and the ordinary head, and `free name`
// gives the block back and puts the stub back.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

void word_dynamic();  // dynamic ( -- ) execute state
void word_alloc();    // alloc   compile time
void word_free();     // free    compile time

void gen_rt_dyn_var_not_all(SystemAsm& a);     // rt_DynVarNotAll
void gen_rt_is_dyn_var_al_all(SystemAsm& a);   // rt_isDynVarAlAll

// The stub of a dynamic child is emitted by the defining-word path
// (compiler/defining_words.h: emit_dynamic_stub).

// Whether the word's code is a dynamic variable's (allocated or not).
bool is_dynamic_variable(uint32_t word_offset);

// For the interpreter, when it compiles a found word: after alloc or free
// that word must be a dynamic variable (error 49); the expectation ends.
void check_request_target(uint32_t word_offset);

// quit: no dynamic child pending, no request, no word expected.
void reset_dynamic_flags();

// Whether alloc or free waits for its word (a token that is not a word is
// then error 20).
bool request_word_expected();

}  // namespace kalvo
