// The counted loops at compile time: times ... endtimes, do ... enddo (and
// +enddo, +uenddo), make / +make ... endmake, and when / notwhen inside do
// and make loops. Each compiles a call of its run-time word, most followed
// by an inline offset (a dword relative to its own position) that the
// run-time word adds to its return address to branch.
//
// Worked example, 3 times ... endtimes, with T the offset of the times call:
//   T      E8 rt_times,    T+5 offset -> E (past the loop)
//   T+9    the body
//   E-9    E8 rt_endtimes, E-4 offset -> T+9 (back to the body)
//   E      after the loop
#include "compiler/codegen.h"
#include "compiler/control.h"
#include "compiler/control_jumps.h"
#include "compiler/control_support.h"
#include "compiler/structures.h"
#include "compiler/tier_hooks.h"
#include "kernel/errors.h"
#include "kernel/state_checks.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using control_jumps::here;

constexpr uint32_t offset_size = 4;

// A call of the run-time word with an offset to patch, under a new record.
void open_patched_loop(StructureTag tag, const char* run_time) {
    require_compile_state();
    structure_check_room(2);
    uint32_t offset = control_jumps::call_with_offset(run_time_word(run_time));
    structure_push_record(tag, {offset});
    mark_branch_target();
}

// Takes the record of the loop being closed: `tag` itself, or a When
// record with `tag` beneath it. Returns the dword beneath the loop's tag;
// `when` receives the position of the when offset, or 0 for none.
uint32_t pop_loop(StructureTag tag, int error, uint32_t& when) {
    when = 0;
    if (structure_top_is(StructureTag::when)) {
        structure_pop_tag(StructureTag::when, error);
        when = structure_pop();
    }
    structure_pop_tag(tag, error);
    return structure_pop();
}

// enddo, +enddo, +uenddo: back to the loop start; a when leaves to just
// after this call and its offset.
void close_do_loop(const char* run_time, bool plus) {
    require_compile_state();
    uint32_t when;
    uint32_t start = pop_loop(StructureTag::do_, err_do_missing, when) + offset_size;
    if (!tier::hooks.loop_closed || !tier::hooks.loop_closed(start, plus))
        control_jumps::call_with_offset_to(run_time_word(run_time), start);
    if (when) control_jumps::patch_offset(when, here());
    mark_branch_target();
}

// when, notwhen: directly inside a do or make loop, whose record stays.
void compile_when(const char* run_time) {
    require_compile_state();
    if (!structure_top_is(StructureTag::do_) && !structure_top_is(StructureTag::make))
        raise_error(err_do_missing);
    open_patched_loop(StructureTag::when, run_time);
}

}  // namespace

void word_times() { open_patched_loop(StructureTag::times, "rt_times"); }

void word_endtimes() {
    require_compile_state();
    structure_pop_tag(StructureTag::times, err_times_missing);
    uint32_t offset = structure_pop();
    control_jumps::call_with_offset_to(run_time_word("rt_endtimes"), offset + offset_size);
    control_jumps::patch_offset(offset, here());
}

void word_do() {
    require_compile_state();
    structure_check_room(2);
    compile_call(run_time_word("rt_do"));
    // The record keeps the loop start less 4, as an offset position would
    // be: the body starts where an offset after the call would end.
    structure_push_record(StructureTag::do_, {here() - offset_size});
    mark_branch_target();
    tier::notify(tier::hooks.loop_entered);
}

void word_enddo() { close_do_loop("rt_enddo", false); }
void word_plus_enddo() { close_do_loop("rt_+enddo", true); }
void word_plus_uenddo() { close_do_loop("rt_+uenddo", true); }

void word_make() { open_patched_loop(StructureTag::make, "rt_make"); }
void word_plus_make() { open_patched_loop(StructureTag::make, "rt_+make"); }

void word_endmake() {
    require_compile_state();
    uint32_t when;
    uint32_t offset = pop_loop(StructureTag::make, err_make_missing, when);
    control_jumps::call_with_offset_to(run_time_word("rt_endmake"), offset + offset_size);
    if (when) control_jumps::patch_offset(when, here());
    control_jumps::patch_offset(offset, here());
    mark_branch_target();
}

void word_when() { compile_when("rt_when"); }
void word_notwhen() { compile_when("rt_notwhen"); }

}  // namespace kalvo
