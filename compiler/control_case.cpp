// case ... of ... endof (or tipof) ... endcase: the value under test lives in
// the running thread's case values, not on the parameter stack, so of takes
// only its own operand and endcase drops nothing there.
//
// The structure record grows with each of ... endof pair: beneath the Case
// (or CASE) tag lie n and the positions of the n endof jumps, newest first,
// each patched to the rt_endcase call by endcase; a tipof jump (the newest
// under a CASE tag) is patched by the next of, into that of's body, and
// then marked resolved (0). Worked example, x case 1 of A endof B endcase:
//   E8 rt_case
//   push 1; E8 rt_of, offset -> past the jmp (to B)
//   A; E9 -> the rt_endcase call
//   B; E8 rt_endcase
#include "compiler/codegen.h"
#include "compiler/control.h"
#include "compiler/control_jumps.h"
#include "compiler/control_runtime.h"
#include "compiler/control_support.h"
#include "compiler/structures.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/state_checks.h"

namespace kalvo {
namespace {

using control_jumps::here;

// The resolved mark of a tipof jump that the next of has patched.
constexpr uint32_t resolved = 0;

// endof and tipof: the branch of the -OF- record on top ends with a jump,
// and the of's test now fails to just after it. The jump joins the case
// record, which is tagged `tag`.
void end_branch(StructureTag tag) {
    require_compile_state();
    structure_pop_tag(StructureTag::of, err_of_missing);
    uint32_t test = structure_pop();
    uint32_t jump = control_jumps::jmp_forward();
    control_jumps::patch_offset(test, here());
    uint32_t count = structure_pop();
    structure_check_room(3);
    structure_push(jump);
    structure_push(count + 1);
    structure_push(uint32_t(tag));
}

}  // namespace

void word_case() {
    require_compile_state();
    structure_check_room(2);
    compile_call(run_time_word("rt_case"));
    structure_push_record(StructureTag::case_, {0});
}

void word_of() {
    require_compile_state();
    // The -OF- record takes two dwords where the case tag gave back one.
    structure_check_room(1);
    StructureTag tag = structure_pop_tag(StructureTag::case_, StructureTag::case_tipof, err_case_missing);
    uint32_t test = control_jumps::call_with_offset(run_time_word("rt_of"));
    if (tag == StructureTag::case_tipof) {
        uint32_t count = structure_pop();
        uint32_t tip = structure_pop();
        control_jumps::patch_jump(tip, here());
        structure_push(resolved);
        structure_push(count);
    }
    structure_push(test);
    structure_push(uint32_t(StructureTag::of));
}

void word_endof() { end_branch(StructureTag::case_); }
void word_tipof() { end_branch(StructureTag::case_tipof); }

void word_endcase() {
    require_compile_state();
    structure_pop_tag(StructureTag::case_, err_case_missing);
    uint32_t count = structure_pop();
    for (uint32_t n = 0; n < count; ++n)
        if (uint32_t jump = structure_pop(); jump != resolved) control_jumps::patch_jump(jump, here());
    compile_call(run_time_word("rt_endcase"));
    mark_branch_target();
}

namespace {

using namespace control_runtime;

// The newest case value, with ECX the thread's block and EDX its case depth.
Xbyak::Address newest_case_value() { return dword[ecx + edx * 4 + (table() + layout::newest_case)]; }

}  // namespace

// ( x -- ): x becomes the newest case value; a sixth is error 83.
void gen_rt_case(SystemAsm& a) {
    Xbyak::Label too_many, underflow;
    check_params(a, 1, underflow);
    thread_block(a);
    a.mov(edx, case_depth());
    a.cmp(edx, max_case_depth);
    a.jae(too_many, SystemAsm::T_NEAR);
    a.inc(edx);
    a.mov(case_depth(), edx);
    a.lodsd();
    a.mov(newest_case_value(), eax);
    a.ret();
    raise_at(a, too_many, err_too_many_cases);
    raise_at(a, underflow, err_stack_underflow);
}

// ( y -- ): y equal to the newest case value runs the branch; otherwise the
// offset leads to the next test.
void gen_rt_of(SystemAsm& a) {
    Xbyak::Label other, underflow;
    check_params(a, 1, underflow);
    a.lodsd();
    thread_block(a);
    a.mov(edx, case_depth());
    a.cmp(eax, newest_case_value());
    a.jne(other, SystemAsm::T_NEAR);
    continue_past_offset(a);
    a.L(other);
    branch_by_offset(a);
    raise_at(a, underflow, err_stack_underflow);
}

void gen_rt_endcase(SystemAsm& a) {
    thread_block(a);
    a.dec(case_depth());
    a.ret();
}

}  // namespace kalvo
