// The do loops and the loop indices of the optimising tier.
//
// do keeps its call of rt_do, which opens the frame with every check, and
// the tier loads the frame register after it; the loop's body starts after
// that load. enddo and +enddo with a literal step end the loop in line:
// the index is stepped in EDX and stored into the frame, compared with the
// limit, and the loop repeats by a jump past the loads of ECX and EDX
// (known there on every path); at
// its end the run-time word closes the frame. i ... m inside
// as many loops of the definition as they reach are a load from the frame,
// with the overflow check of the ordinary word in line; its failure calls
// the word itself, which raises the error as it would have
// (compiler/optimiser/checked_in_line.h).
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/control_jumps.h"
#include "compiler/control_support.h"
#include "compiler/literal_folding.h"
#include "compiler/loop_frames.h"
#include "compiler/optimiser/cell_cache.h"
#include "compiler/optimiser/checked_in_line.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "compiler/structures.h"
#include "kernel/running_thread.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

namespace layout = thread_control_layout;

// The do loops of the open definition whose frame load the tier emitted:
// the position right after rt_do's call (where the default loop ends jump
// back to) and the position after the load (where the tier's jump back).
struct LoopHead {
    uint32_t start;
    uint32_t body;
    uint32_t cell_load;  // the head's load of EBX (cell_cache.h), 0 for none
};
constexpr uint32_t max_heads = structure_stack_cells;
LoopHead heads[max_heads];
uint32_t head_count = 0;

const LoopHead* head_at(uint32_t start) {
    for (uint32_t n = head_count; n-- > 0;)
        if (heads[n].start == start) return &heads[n];
    return nullptr;
}

// How many counted loops of the open definition enclose HERE: their frames
// exist whenever the code here runs, since nothing but the loops' own
// words closes a frame.
uint32_t enclosing_loops() {
    uint32_t loops = 0;
    for (uint32_t d = 0; d < structure_dwords(); ++d) {
        auto tag = StructureTag(structure_peek(d));
        if (tag == StructureTag::do_ || tag == StructureTag::make || tag == StructureTag::times) ++loops;
    }
    return loops;
}

uint32_t index_routines[max_loop_depth];
uint32_t enddo_routine = 0, plus_enddo_routine = 0;

// The frame `outer` places outside the innermost: its index pushed, after
// the ordinary word's overflow check (error 98 after a push that leaves 16
// cells); a failing check calls the word, which fails the same way. The
// check is left out where one that passed since at an ESI no higher makes
// it pass (frame_cache.h). The innermost index comes from EDX, loaded from
// the frame where it is not known.
void compile_loop_index(uint32_t outer) {
    using namespace x86;
    if (!frame_known()) load_frame();
    if (outer == 0 && !index_known()) load_index();
    int32_t cell;
    bool cached = cell_cached(cell);
    uint32_t start = code_here_address();
    auto body = [outer] {
        if (outer == 0) mov(eax, index_reg);
        else mov(eax, dword_at(frame_reg, int32_t(layout::index - (outer << layout::frame_shift))));
        sub(psp, 4);
        mov(dword_at(psp), eax);
    };
    if (room_known()) {
        body();
        inline_call_made(start, index_routines[outer]);
    } else {
        CheckedInLine code;
        if (cached) code.cell_after = cell + 4;
        check_room_for_push();
        code.slow_path(Cond::a, index_routines[outer]);
        body();
        code.done(false, true);
        room_checked(-4);
        if (cached) cell_kept(cell + 4);
    }
    push_made();
}

}  // namespace

void loops_reset() { head_count = 0; }

void loops_install() {
    enddo_routine = run_time_word("rt_enddo");
    plus_enddo_routine = run_time_word("rt_+enddo");
    const char* names[max_loop_depth] = {"i", "j", "k", "l", "m"};
    for (uint32_t n = 0; n < max_loop_depth; ++n) index_routines[n] = run_time_word(names[n]);
}

void loop_entered() {
    if (!tier_active() || head_count == max_heads) return;
    uint32_t start = control_jumps::here();
    load_frame();
    load_index();
    uint32_t cell = unchecked() ? load_cell_at_loop_head() : 0;
    heads[head_count++] = {start, control_jumps::here(), cell};
}

bool loop_closed(uint32_t start, bool plus) {
    using namespace x86;
    const LoopHead* head = head_at(start);
    if (!tier_active() || !head) return false;
    int32_t step = 1;
    if (plus) {
        int32_t literal[2];
        if (take_literal_operands(1, literal) != 1) return false;
        step = literal[0];
    }
    uint32_t body = head->body;
    // EBX holds the top cell at the jump back wherever the body relies on
    // it (the code up to the jump keeps EBX and the stack).
    if (head->cell_load) cell_at_loop_end(head->cell_load);
    head_count = uint32_t(head - heads);
    // The run-time word of +enddo checks for its step in every mode: a
    // body that took more cells than the stack held fails there. Where
    // the stack is below empty the default form runs, and its run-time
    // word raises error 97 with the literal pushed and the return address
    // into this definition on top, as in the default code (should it not
    // fail, it repeats the loop from its start or leaves it).
    Patch leave{0, Width::rel32};
    if (plus) {
        HeldRegisters held = registers_held();
        cmp_with_address(psp, running_param_top_address());
        Patch fine = jcc_forward(Cond::le, Width::rel8);
        compile_literal(step);
        control_jumps::call_with_offset_to(plus_enddo_routine, start);
        leave = jmp_forward();
        patch(fine, code_here_address());
        // Only the check's jump, which keeps ECX, EDX and ESI (and every
        // other register), leads here.
        registers_kept(held);
    }
    if (!frame_known()) load_frame();
    if (!index_known()) load_index();
    int32_t index = layout::index, limit = layout::limit;
    // The index stepped in EDX and stored: the frame is written on every
    // pass, so whatever leaves the loop (exit, when, an error, the break
    // key) finds it as the run-time words leave it.
    if (step == 1) inc_reg(index_reg);
    else alu(Alu::add, index_reg, step);
    mov(dword_at(frame_reg, index), index_reg);
    cmp_load(index_reg, frame_reg, limit);
    // The run-time words end at index >= limit for a step of 0 or more,
    // at index <= limit for a negative one.
    control_jumps::jcc_back(step >= 0 ? Cond::l : Cond::g, body);
    // The frame closes as the run-time words close it: rt_enddo, given an
    // index one below the limit, steps it to the limit and closes the
    // frame (the closed frame's index is read by nothing), then continues
    // after its offset. Whatever the loop words keep of the loop depth
    // stays theirs to keep.
    mov(eax, dword_at(frame_reg, limit));
    dec(eax);
    mov(dword_at(frame_reg, index), eax);
    control_jumps::call_with_offset_to(enddo_routine, control_jumps::here());
    if (plus) patch(leave, code_here_address());
    forget_frame();
    return true;
}

bool call_in_line(uint32_t target) {
    if (!tier_active()) return false;
    for (uint32_t outer = 0; outer < max_loop_depth; ++outer) {
        if (index_routines[outer] != target) continue;
        if (enclosing_loops() <= outer) return false;
        compile_loop_index(outer);
        return true;
    }
    return inline_ordinary_word(target) || inline_child_call(target) || inline_colon_call(target);
}

}  // namespace kalvo::optimiser
