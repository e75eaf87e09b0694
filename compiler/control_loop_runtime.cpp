// The run-time words of the counted loops and the loop indices i ... m:
// machine code that works on the running thread's loop frames. A word that
// opens a loop refuses a sixth one (error 77); i ... m refuse a frame that
// the running thread does not have (error 81).
#include "compiler/control.h"
#include "compiler/control_runtime.h"
#include "kernel/error_numbers.h"

namespace kalvo {
namespace {

using namespace control_runtime;

// The signed comparisons that end a loop, of the new index with the limit.
enum class EndsAt { limit, at_or_above, above, at_or_below, below };

// After the compare of the new index with the limit: when it ends the loop
// the frame closes and the code after the loop runs, otherwise the body
// runs again.
void end_or_repeat(SystemAsm& a, EndsAt end) {
    Xbyak::Label done;
    switch (end) {
        case EndsAt::limit: a.je(done, SystemAsm::T_NEAR); break;
        case EndsAt::at_or_above: a.jge(done, SystemAsm::T_NEAR); break;
        case EndsAt::above: a.jg(done, SystemAsm::T_NEAR); break;
        case EndsAt::at_or_below: a.jle(done, SystemAsm::T_NEAR); break;
        case EndsAt::below: a.jl(done, SystemAsm::T_NEAR); break;
    }
    branch_by_offset(a);
    a.L(done);
    close_frame(a);
    continue_past_offset(a);
}

// index += EAX, compared with the limit.
void step_index(SystemAsm& a) {
    a.add(eax, frame_field(layout::index));
    a.mov(frame_field(layout::index), eax);
    a.cmp(eax, frame_field(layout::limit));
}

// index += EAX, then the end test chosen by the sign of EAX (tested before
// the add, which sets the flags anew): `up` for a step of 0 or more,
// `down` for a negative one.
void step_and_test(SystemAsm& a, EndsAt up, EndsAt down) {
    Xbyak::Label negative;
    a.test(eax, eax);
    a.js(negative, SystemAsm::T_NEAR);
    step_index(a);
    end_or_repeat(a, up);
    a.L(negative);
    step_index(a);
    end_or_repeat(a, down);
}

// rt_endtimes and rt_enddo: index += 1, then the end test.
void emit_count_up(SystemAsm& a, EndsAt end) {
    innermost_frame(a);
    a.mov(eax, frame_field(layout::index));
    a.inc(eax);
    a.mov(frame_field(layout::index), eax);
    a.cmp(eax, frame_field(layout::limit));
    end_or_repeat(a, end);
}

// rt_make ( start limit -- ) and rt_+make ( start limit step -- ) once
// they have decided: the code emitted here opens a frame with start = index
// = EAX and the limit and step from the stack, and runs the body; at `skip`
// the loop is passed over. Both drop the operands.
enum class MakeForm { unit_step, given_step };

void emit_make_entry(SystemAsm& a, Xbyak::Label& skip, MakeForm form) {
    bool given = form == MakeForm::given_step;
    uint32_t cells = given ? 3 : 2;
    open_frame(a);
    a.mov(frame_field(layout::start), eax);
    a.mov(frame_field(layout::index), eax);
    a.mov(eax, dword[a.psp + (given ? 4 : 0)]);
    a.mov(frame_field(layout::limit), eax);
    if (given) {
        a.mov(eax, dword[a.psp]);
        a.mov(frame_field(layout::step), eax);
    } else {
        a.mov(frame_field(layout::step), 1);
    }
    a.add(a.psp, 4 * cells);
    continue_past_offset(a);
    a.L(skip);
    a.add(a.psp, 4 * cells);
    branch_by_offset(a);
}

// rt_+enddo and rt_+uenddo ( n -- ): index += n; n >= 0 ends at
// index >= limit, n < 0 at index <= limit, both signed.
void emit_plus_enddo(SystemAsm& a) {
    Xbyak::Label underflow;
    check_params(a, 1, underflow);
    a.lodsd();
    innermost_frame(a);
    step_and_test(a, EndsAt::at_or_above, EndsAt::at_or_below);
    raise_at(a, underflow, err_stack_underflow);
}

// i ... m: the index of the frame `outer` places outside the innermost,
// pushed and checked for overflow in line (error 98 with the caller's
// return address on top, as the shared check leaves it). The frame
// address's low bits say the depth; the overflow test is ESI + 64 at or
// below the top, ESI at or below top - 64.
//
// They leave by popping the return address and jumping to it, as the loop
// words do: in a loop body, where they are called, returns and the loop
// word's jumps mixed cost more than jumps alone (measured: a loop of i j k
// 5 to 12% faster; in assembly alone, three calls and a loop word's jump
// a fifth faster).
void emit_loop_index(SystemAsm& a, uint32_t outer) {
    Xbyak::Label missing, overflow;
    a.mov(eax, loop_frame());
    if (outer == 0) {
        a.test(al, ((1 << layout::stride_shift) - 1) & ~((1 << layout::frame_shift) - 1));
    } else {
        a.mov(ecx, eax);
        a.and_(ecx, (1 << layout::stride_shift) - 1);
        a.cmp(ecx, (outer + 1) << layout::frame_shift);
    }
    if (outer == 0) a.jz(missing, SystemAsm::T_NEAR);
    else a.jb(missing, SystemAsm::T_NEAR);
    a.mov(eax, frame_field(layout::index, outer, eax));
    a.push_param(eax);
    a.lea(ecx, dword[a.psp + param_stack_size]);
    a.cmp(ecx, a.var(running_param_top_address()));
    a.jbe(overflow, SystemAsm::T_NEAR);
    a.pop(ecx);
    a.jmp(ecx);
    raise_at(a, missing, err_bad_loop_index);
    raise_at(a, overflow, err_stack_overflow);
}

}  // namespace

// ( n -- ): n = 0 skips the loop; otherwise limit = n, index = 0.
void gen_rt_times(SystemAsm& a) {
    Xbyak::Label skip, too_many, underflow;
    check_params(a, 1, underflow);
    a.mov(eax, dword[a.psp]);
    a.test(eax, eax);
    a.jz(skip, SystemAsm::T_NEAR);
    check_loop_room(a, too_many);
    a.add(a.psp, 4);
    open_frame(a);
    a.mov(frame_field(layout::limit), eax);
    a.mov(frame_field(layout::index), 0);
    continue_past_offset(a);
    a.L(skip);
    a.add(a.psp, 4);
    branch_by_offset(a);
    raise_at(a, too_many, err_too_many_loops);
    raise_at(a, underflow, err_stack_underflow);
}

// The count is compared for equality: a negative n runs 2^32 + n times.
void gen_rt_endtimes(SystemAsm& a) { emit_count_up(a, EndsAt::limit); }

// ( limit start -- ): the body always runs once; no offset follows.
void gen_rt_do(SystemAsm& a) {
    Xbyak::Label too_many, underflow;
    check_params(a, 2, underflow);
    check_loop_room(a, too_many);
    open_frame(a);
    a.lodsd();
    a.mov(frame_field(layout::start), eax);
    a.mov(frame_field(layout::index), eax);
    a.lodsd();
    a.mov(frame_field(layout::limit), eax);
    a.ret();
    raise_at(a, too_many, err_too_many_loops);
    raise_at(a, underflow, err_stack_underflow);
}

// index += 1; ends at index >= limit (signed).
void gen_rt_enddo(SystemAsm& a) { emit_count_up(a, EndsAt::at_or_above); }

void gen_rt_plus_enddo(SystemAsm& a) { emit_plus_enddo(a); }
void gen_rt_plus_uenddo(SystemAsm& a) { emit_plus_enddo(a); }

// ( start limit -- ): step 1; start > limit skips the loop. The loop room
// is checked before the decision.
void gen_rt_make(SystemAsm& a) {
    Xbyak::Label skip, too_many, underflow;
    check_params(a, 2, underflow);
    check_loop_room(a, too_many);
    a.mov(eax, dword[a.psp + 4]);
    a.cmp(eax, dword[a.psp]);
    a.jg(skip, SystemAsm::T_NEAR);
    emit_make_entry(a, skip, MakeForm::unit_step);
    raise_at(a, too_many, err_too_many_loops);
    raise_at(a, underflow, err_stack_underflow);
}

// ( start limit step -- ): step 0 skips; step > 0 enters when start <=
// limit, step < 0 when start >= limit.
void gen_rt_plus_make(SystemAsm& a) {
    Xbyak::Label down, enter, skip, too_many, underflow;
    check_params(a, 3, underflow);
    check_loop_room(a, too_many);
    a.mov(eax, dword[a.psp + 8]);
    a.cmp(dword[a.psp], 0);
    a.je(skip, SystemAsm::T_NEAR);
    a.jl(down, SystemAsm::T_NEAR);
    a.cmp(eax, dword[a.psp + 4]);
    a.jg(skip, SystemAsm::T_NEAR);
    a.jmp(enter, SystemAsm::T_NEAR);
    a.L(down);
    a.cmp(eax, dword[a.psp + 4]);
    a.jl(skip, SystemAsm::T_NEAR);
    a.L(enter);
    emit_make_entry(a, skip, MakeForm::given_step);
    raise_at(a, too_many, err_too_many_loops);
    raise_at(a, underflow, err_stack_underflow);
}

// index += step; step >= 0 ends at index > limit, step < 0 at index < limit.
void gen_rt_endmake(SystemAsm& a) {
    innermost_frame(a);
    a.mov(eax, frame_field(layout::step));
    step_and_test(a, EndsAt::above, EndsAt::below);
}

namespace {

// rt_when and rt_notwhen: a flag that says leave closes the innermost
// frame and branches to just after the loop's closing call and offset.
void emit_when(SystemAsm& a, bool leave_on_zero) {
    Xbyak::Label leave, underflow;
    check_params(a, 1, underflow);
    a.lodsd();
    a.test(eax, eax);
    if (leave_on_zero) a.jz(leave, SystemAsm::T_NEAR);
    else a.jnz(leave, SystemAsm::T_NEAR);
    continue_past_offset(a);
    a.L(leave);
    close_frame(a);
    branch_by_offset(a);
    raise_at(a, underflow, err_stack_underflow);
}

}  // namespace

void gen_rt_when(SystemAsm& a) { emit_when(a, true); }
void gen_rt_notwhen(SystemAsm& a) { emit_when(a, false); }

void gen_loop_index_i(SystemAsm& a) { emit_loop_index(a, 0); }
void gen_loop_index_j(SystemAsm& a) { emit_loop_index(a, 1); }
void gen_loop_index_k(SystemAsm& a) { emit_loop_index(a, 2); }
void gen_loop_index_l(SystemAsm& a) { emit_loop_index(a, 3); }
void gen_loop_index_m(SystemAsm& a) { emit_loop_index(a, 4); }

}  // namespace kalvo
