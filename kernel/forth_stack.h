// The running thread's parameter stack as C++ sees it between a stub's entry
// and its return: the stub saved ESI in sys.ForthParamSp.
#pragma once
#include <cstdint>

#include "kernel/errors.h"
#include "kernel/system_vars.h"

namespace kalvo {

inline uint32_t param_stack_top() { return sys.ParamStackTop[sys.ActiveThreadNo]; }
inline uint32_t param_depth() { return (param_stack_top() - sys.ForthParamSp) / 4; }

// ?StackNParam: error 97 unless n cells are on the stack.
inline void check_params(uint32_t n) {
    if (int32_t(param_stack_top() - sys.ForthParamSp) < int32_t(4 * n)) raise_error(err_stack_underflow);
}

// ?StackOverflow after a push: a depth of 16 is already overflow (15 cells
// are usable).
inline void check_overflow() {
    if (param_depth() >= param_stack_cells) raise_error(err_stack_overflow);
}

// Before pushing n cells at once: the same report as the check after the
// pushes, without writing below the stack's block first.
inline void check_room(uint32_t n) {
    if (param_depth() + n >= param_stack_cells) raise_error(err_stack_overflow);
}

inline int32_t& param(uint32_t i) {
    return reinterpret_cast<int32_t*>(uintptr_t(sys.ForthParamSp))[i];
}
inline int32_t pop_param() {
    int32_t v = param(0);
    sys.ForthParamSp += 4;
    return v;
}
inline void push_param(int32_t v) {
    sys.ForthParamSp -= 4;
    param(0) = v;
}

}  // namespace kalvo
