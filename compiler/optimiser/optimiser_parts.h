// The parts of the optimising tier, which optimiser.cpp installs at the
// compiler's emission points (compiler/tier_hooks.h).
#pragma once
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/operands.h"

namespace kalvo::optimiser {

// Whether the tier may emit code now: it is on, a definition is being
// compiled and emission goes to HERE (not redirected into older code).
bool tier_active();
// Whether ?safe is off: the forms that leave out the safe prefix's calls.
bool unchecked();
// The lowest address that the tier may look back at: the definition's
// start or the newest branch target (OptBarrier).
uint32_t code_floor();
// Whether the code that ended at `end` is the last code, after the floor,
// and is `size` bytes of `bytes`.
bool last_code_is(uint32_t end, const uint8_t* bytes, uint32_t size);
// After hex code: nothing that the tier knows of the registers holds.
void code_unknown();
// Everything the forms at each emission point know of the code before
// HERE forgotten (the code was taken back and made again).
void emitted_code_forgotten();

// Loops (loop_code.cpp).
void loops_install();
void loops_reset();
void loop_entered();
bool loop_closed(uint32_t start, bool plus);
bool call_in_line(uint32_t target);

// The ordinary stack words in line (ordinary_words.cpp).
void ordinary_words_install();
bool inline_ordinary_word(uint32_t target);
// Three calls made at once when they are r r execute.
bool inline_r_r_execute(uint32_t first, uint32_t second, uint32_t third);

// Calls of a user's child (child_calls.cpp).
bool inline_child_call(uint32_t target);
// Whether the code at target is a static child's head: the displacement of
// its block's address in the data directory and its run-time part.
bool child_parts(uint32_t target, uint32_t& addr_field, uint32_t& run_time);

// Calls of a small colon definition that cannot fail (colon_calls.cpp).
bool inline_colon_call(uint32_t target);

// A call of target compiled in line from start to HERE (optimiser.cpp): a
// definition that ends with it ends with the call again (see `;`).
void inline_call_made(uint32_t start, uint32_t target);

// Stack words and division (stack_code.cpp).
bool compile_swap();
bool compile_slash();
void swaps_reset();

// A comparison fused with the flag test that consumes it (fused_tests.cpp).
void comparison_emitted(uint32_t start, x86::Cond skip_when_false, bool literal, int32_t value);
bool fuse_flag_test(x86::Cond& jump_when_false);
void comparisons_reset();
void copy_pushed(uint32_t start, uint32_t depth);
// Whether a dup noted for a fused test is the last code (dup 1 and if
// tests the bits in place).
bool dup_is_last_code();

// Pushes of EAX as the last code (push_back.cpp): a general form that pops
// it at once takes it from EAX instead.
void push_made();
bool take_back_push();
// Whether the push of EAX is the last code, after the newest branch target.
bool pushed_top_in_eax();
void pushes_reset();

// The top cell in EAX after the store that ends a multiplication
// (top_in_eax.cpp): + and - with a literal work on EAX and store it again.
void top_stored();
bool top_added(int32_t value, bool subtract);
// Whether the store of EAX into the top cell is the last code, after the
// newest branch target.
bool stored_top_in_eax();
bool top_logic(x86::Alu op, int32_t value);
// Before a form's load of the cell at `offset` into EAX: true when EAX
// holds it at HERE (or the tier emitted mov eax,ebx).
bool cell_loaded(int32_t offset);
void top_reset();

}  // namespace kalvo::optimiser
