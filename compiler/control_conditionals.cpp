// if else then, and the indefinite loops begin again until while repeat and
// begin ... loop0 ... loop3: inline tests and jumps, no run-time words.
//
// Worked example (start-up switches), : t 0 if 1 else 2 then ; by offset:
//    0  the push of 0
//    9  AD 0B C0 0F 84 0E 00 00 00   lodsd; or eax,eax; je +14 (to 32)
//   18  the push of 1
//   27  EB 0C 90 90 90               jmp +12 (to 41), shortened by then
//   32  the push of 2
//   41  C3
#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "compiler/control.h"
#include "compiler/control_jumps.h"
#include "compiler/control_support.h"
#include "compiler/definition_state.h"
#include "compiler/structures.h"
#include "compiler/tier_hooks.h"
#include "kernel/errors.h"
#include "kernel/state_checks.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using control_jumps::here;
using x86::Cond;

// lodsd; or eax,eax: pops the flag and sets ZF from it. Returns the
// condition under which the flag was false (the optimising tier may have
// fused the flag's comparison into the test instead).
Cond pop_flag() {
    Cond when_false = Cond::e;
    if (tier::hooks.flag_test && tier::hooks.flag_test(when_false)) return when_false;
    x86::lodsd();
    x86::or_(x86::eax, x86::eax);
    return when_false;
}

// The loop start of the Begi record on top, which is taken.
uint32_t pop_begin() {
    structure_pop_tag(StructureTag::begin, err_begin_missing);
    return structure_pop();
}

// begin ... loopK: the local cell k is decremented and the loop repeats
// while it is not zero. The cell must lie in the frame of 1loc ... 4loc,
// whose cell k is the dword at [frame - 4 - 4k]: a cell beyond it would be
// a dword below the frame, which calls overwrite.
void compile_local_loop(uint32_t k) {
    require_compile_state();
    if (definition_flags.local_frame <= k) raise_error(err_loc_missing);
    uint32_t start = pop_begin();
    x86::dec(x86::dword_at(x86::frame, -4 - 4 * int32_t(k)));
    if (tier::hooks.jumping_back) tier::hooks.jumping_back(start);
    control_jumps::jcc_back(Cond::ne, start);
}

}  // namespace

void word_if() {
    require_compile_state();
    structure_check_room(2);
    compile_safe_prefix(1);
    uint32_t test = control_jumps::jcc_forward(pop_flag());
    structure_push_record(StructureTag::if_, {test});
    mark_fall_through();
}

void word_else() {
    require_compile_state();
    structure_pop_tag(StructureTag::if_, err_if_missing);
    uint32_t test = structure_pop();
    uint32_t jump = control_jumps::jmp_forward();
    control_jumps::patch_jump(test, here());
    structure_push_record(StructureTag::else_, {jump});
    mark_branch_target();
}

void word_then() {
    require_compile_state();
    StructureTag tag = structure_pop_tag(StructureTag::if_, StructureTag::else_, err_if_missing);
    uint32_t jump = structure_pop();
    // Only the unconditional jump of else is shortened: the conditional
    // jump of if keeps its near form.
    if (tag != StructureTag::else_ || !control_jumps::shorten_forward_jump(jump, here()))
        control_jumps::patch_jump(jump, here());
    // The code after then is a branch target: the call before it must stay
    // a call, not become the definition's tail jump.
    sys.LastCallTarget = 0;
    mark_branch_target();
}

void word_begin() {
    require_compile_state();
    tier::notify(tier::hooks.begin_opened);
    structure_push_record(StructureTag::begin, {here()});
    mark_branch_target();
}

void word_again() {
    require_compile_state();
    uint32_t start = pop_begin();
    if (tier::hooks.jumping_back) tier::hooks.jumping_back(start);
    control_jumps::jmp_near(start);
}

void word_until() {
    require_compile_state();
    uint32_t start = pop_begin();
    compile_safe_prefix(1);
    Cond repeat_when = pop_flag();
    if (tier::hooks.jumping_back) tier::hooks.jumping_back(start);
    control_jumps::jcc_back(repeat_when, start);
}

void word_while() {
    require_compile_state();
    uint32_t start = pop_begin();
    uint32_t test = control_jumps::jcc_forward(pop_flag());
    structure_push_record(StructureTag::begin_while, {test, start});
    mark_fall_through();
}

void word_repeat() {
    require_compile_state();
    structure_pop_tag(StructureTag::begin_while, err_while_missing);
    uint32_t test = structure_pop();
    uint32_t start = structure_pop();
    if (tier::hooks.jumping_back) tier::hooks.jumping_back(start);
    control_jumps::jmp_back(start);
    control_jumps::patch_jump(test, here());
    mark_branch_target();
}

void word_loop0() { compile_local_loop(0); }
void word_loop1() { compile_local_loop(1); }
void word_loop2() { compile_local_loop(2); }
void word_loop3() { compile_local_loop(3); }

}  // namespace kalvo
