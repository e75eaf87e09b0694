// The parameter-stack checks written into a routine itself, for the
// ordinary words that compiled loops call: the same tests as ?Stack1Param ..
// ?Stack8Param and ?StackOverflow without a call of them. The routine keeps
// the depth it found on entry in ECX and raises the error itself, so the
// report starts at its caller, as it does when a called check fails.
#pragma once
#include <cstdint>

#include "kernel/error_numbers.h"
#include "kernel/system_asm.h"

namespace kalvo {

// ECX = the running thread's parameter-stack depth in bytes; then, when
// cells > 0, a jump to `underflow` unless that many cells are there.
void emit_entry_check(SystemAsm& a, uint32_t cells, Xbyak::Label& underflow);

// After the routine has pushed `pushed` cells more than it took: a jump to
// `overflow` when the depth (ECX on entry) has reached 16 cells. Pushing
// one cell at a time, the sixteenth is the lowest cell of the stack's block:
// nothing lands below it.
void emit_exit_check(SystemAsm& a, uint32_t pushed, Xbyak::Label& overflow);

// The code at `at`: error 97 or 98 (or any other) raised from the routine.
void emit_raise_at(SystemAsm& a, Xbyak::Label& at, int error);

// A routine that takes `cells` operands (error 97 unless they are there):
// body(a, failure) ends with its own return and may jump to `failure`, which
// raises `failure_error` (98 after a push, 6 for an overflow).
template <class Body>
void emit_checked_routine(SystemAsm& a, uint32_t cells, int failure_error, Body body) {
    Xbyak::Label underflow, failure;
    emit_entry_check(a, cells, underflow);
    body(a, failure);
    emit_raise_at(a, underflow, err_stack_underflow);
    emit_raise_at(a, failure, failure_error);
}

}  // namespace kalvo
