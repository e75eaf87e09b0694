// The whole-definition compiler's control structures, do loops, loop
// indices and room checks (definition_compiler_parts.h).
#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/definition_compiler_parts.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/asm/inline_offsets.h"
#include "compiler/codegen.h"
#include "compiler/control_support.h"
#include "compiler/exit_list.h"
#include "kernel/machine.h"
#include "kernel/running_thread.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser::whole {

// The room for the cells that a word pushes (`grows`), as the word checks
// it (an index word: ESI + 60 above the running thread's stack top; ddup
// ESI + 56); where it fails, the stack is stored and the word called, which
// raises the error. A check that passed since, with no call or branch
// target between, makes one needless whose bound it implies.
void Compiler::room_check(uint32_t target, uint32_t grows, const Op* replay, uint32_t replayed) {
    if (unchecked_copy) return;
    int32_t bound = int32_t(param_stack_size - cell_size * grows);
    if (room_known && s.esi_moved + s.canonical_offset() + bound >= room_at) return;
    int32_t canonical = s.canonical_offset();
    Reg t;
    if (s.free_register(0, t)) {
        forms::lea(t, psp, canonical + bound);
        forms::alu(Alu::cmp, t, forms::at_address(running_param_top_address()));
    } else {
        // No register free: ESI itself moved for the compare and back
        // (lea keeps the flags).
        forms::lea(psp, psp, canonical + bound);
        forms::alu(Alu::cmp, psp, forms::at_address(running_param_top_address()));
        forms::lea(psp, psp, -(canonical + bound));
    }
    Patch fine = jcc_forward(Cond::a, Width::rel32);
    s.emit_flush_copy();
    // The words called read the index from the frame, which a loop that
    // keeps it in EDX alone has not stored.
    if (s.loop_registers && known.index && !s.index_taken)
        forms::store(at(ecx, int32_t(layout::index)), in_reg(edx));
    if (!replay) x86::call(target);
    // A check for several pushes at once: they are made one by one, each
    // index word checking for itself; the last fails.
    for (uint32_t n = 0; n < replayed; ++n) {
        if (replay[n].kind == OpKind::literal) compile_literal(replay[n].value);
        else x86::call(replay[n].target);
    }
    patch(fine, code_here_address());
    room_known = true;
    room_at = s.esi_moved + canonical + bound;
}

// The check of the index pushed by ops[next - 1] (in line): the indices
// and literals pushed right after it are checked with it, for the deepest
// index among them.
void Compiler::loop_index_check() {
    uint32_t first = next - 1, end = next, deepest = 0;
    for (uint32_t k = next; k < count; ++k) {
        const Op& o = ops[k];
        bool in_line = o.kind == OpKind::index && uint32_t(o.value) < loops;
        bool divisor = o.kind == OpKind::literal && k + 1 < count && ops[k + 1].kind == OpKind::divide;
        if (!in_line && (o.kind != OpKind::literal || divisor)) break;
        if (in_line) {
            deepest = k - first;
            end = k + 1;
        }
    }
    room_check(ops[first].target, 1 + deepest, &ops[first], end - first);
}

void Compiler::loop_index(uint32_t outer, uint32_t target) {
    if (outer >= loops) return call(target);
    loop_index_check();
    if (outer == 0) {
        ensure_index();
        return s.push(in_reg(edx));
    }
    ensure_frame();
    s.push(at(ecx, int32_t(layout::index - (outer << layout::frame_shift))));
}

Cond Compiler::flag_test(uint32_t k) {
    if (fused) {
        fused = false;
        s.normalize(k);
        return inverse(fused_true);
    }
    Operand f = s.pop();
    if (f.kind == Operand::imm) {
        Reg r = s.take_register(0);
        forms::mov(r, f);
        f = in_reg(r);
    }
    if (f.kind == Operand::reg) forms::test(f.r, f.r);
    else forms::alu_to(Alu::cmp, f, immediate(0));
    s.normalize(k);
    return Cond::e;
}

// if and while: the flag tested, the jump that skips made, what ECX and
// EDX hold there noted for the jump's target.
void Compiler::open_forward(Open kind) {
    uint32_t k = merge_layout[next - 1];
    Cond skip = flag_test(k);
    sync_index();
    Structure& st = open[open_count++];
    st = Structure{};
    st.kind = kind;
    st.k = k;
    st.jump = jcc_forward(skip, Width::rel32);
    st.known = known;
    last_call_end = 0;
}

// Where the branches of an if meet, ECX and EDX hold what they held at its
// jump: a part that lost them loads them again at its end (the loads fall
// on the path that took the registers, often the rarer one).
void Compiler::restore_known(Known target) {
    sync_index();
    if (!loops || !reachable) return;
    if (target.index) ensure_index();
    else if (target.frame) ensure_frame();
}

void Compiler::structure_else() {
    Structure& st = open[open_count - 1];
    uint32_t k_then = merge_layout[next - 1];
    s.normalize(k_then);
    restore_known(st.known);
    Patch over = jmp_forward();
    patch(st.jump, code_here_address());
    st.skip = st.jump;
    st.kind = Open::else_;
    st.jump = over;
    st.reachable = reachable;
    reachable = true;
    known = st.known;
    s.set_layout(st.k);
    st.k = k_then;
    label();
}

void Compiler::structure_then() {
    Structure& st = open[--open_count];
    s.normalize(st.k);
    restore_known(st.known);
    if (st.kind == Open::else_ && code_here_address() == st.jump.at + 4) {
        // An else part that made no code: the jump over it goes, and the
        // if's jump comes here.
        retract_code_to(st.jump.at - 1);
        emitted_code_forgotten();
        patch(st.skip, code_here_address());
    } else {
        patch(st.jump, code_here_address());
    }
    bool other = st.kind == Open::else_ ? st.reachable : true;
    if (reachable && other) known = {known.frame && st.known.frame, known.index && st.known.index};
    else if (!reachable) known = st.known;
    reachable = reachable || other;
    label();
}

void Compiler::structure_begin() {
    uint32_t k = merge_layout[next - 1];
    s.normalize(k);
    // The frame is known at the start; the index is loaded where needed
    // (the body may take EDX).
    if (loops) ensure_frame();
    sync_index();
    known.index = false;
    label();
    Structure& st = open[open_count++];
    st = Structure{};
    st.kind = Open::begin;
    st.k = k;
    st.at = code_here_address();
}

void Compiler::structure_repeat() {
    Structure w = open[--open_count];
    Structure b = open[--open_count];
    s.normalize(b.k);
    if (loops) ensure_frame();
    jmp_back(b.at);
    emit_pending();
    patch(w.jump, code_here_address());
    known = w.known;
    reachable = true;
    s.set_layout(w.k);
    label();
}

void Compiler::structure_back(bool until) {
    Structure b = open[--open_count];
    Cond skip = Cond::e;
    if (until) skip = flag_test(b.k);
    else s.normalize(b.k);
    if (loops) ensure_frame();
    if (until) jcc_back(skip, b.at);
    else jmp_back(b.at);
    if (!until) emit_pending();
    if (!until) reachable = false;
    label();
}

void Compiler::do_loop() {
    s.flush();
    x86::call(run_time_word("rt_do"));
    Structure& st = open[open_count++];
    st = Structure{};
    st.kind = Open::do_;
    st.at = code_here_address();
    ++loops;
    s.loop_registers = true;
    known = {};
    ensure_index();
    label();
    // A body that calls nothing, holds no loop and leaves the stack as deep
    // as it found it on every path meets the same stack top at the same
    // ESI on every pass: one check before the loop, for the deepest of its
    // checks, stands for them all. Where it fails, a second copy of the
    // loop with every check runs, and fails where the default code does.
    uint32_t deepest = 0;
    bool twice = body_keeps_depth(deepest) && deepest;
    if (twice) {
        forms::lea(eax, psp, int32_t(param_stack_size - cell_size * deepest));
        forms::alu(Alu::cmp, eax, forms::at_address(running_param_top_address()));
        st.checked = jcc_forward(Cond::be, Width::rel32);
    }
    st.k = merge_layout[next - 1];
    s.normalize(st.k);
    st.reads = index_reads;
    if (twice) {
        st.twice = st.first_copy = true;
        unchecked_copy = true;
        snapshot = *this;
    }
    st.body = code_here_address();
}

// Whether the ops from `next` to the loop's end call nothing, hold no
// loop and leave the depth unchanged on every path; `deepest`: the most
// cells that the stack must have room for at one of their checks, counted
// from the depth at the start.
bool Compiler::body_keeps_depth(uint32_t& deepest) const {
    int32_t depth = 0, most = 0;
    int32_t saved[16], first[16];
    bool has_else[16];
    uint32_t open_ifs = 0;
    auto check = [&](int32_t cells) { most = depth + cells > most ? depth + cells : most; };
    for (uint32_t k = next; k < count; ++k) {
        const Op& o = ops[k];
        switch (o.kind) {
        case OpKind::loop:
            deepest = uint32_t(most);
            return depth == 0 && open_ifs == 0;
        case OpKind::index:
            if (uint32_t(o.value) >= loops) return false;
            check(1);
            ++depth;
            break;
        case OpKind::ddup:
        case OpKind::tuck:
            check(o.kind == OpKind::ddup ? 2 : 1);
            depth += o.kind == OpKind::ddup ? 2 : 1;
            break;
        case OpKind::if_:
            if (open_ifs == 16) return false;
            --depth;
            saved[open_ifs] = depth;
            has_else[open_ifs++] = false;
            break;
        case OpKind::else_:
            first[open_ifs - 1] = depth;
            has_else[open_ifs - 1] = true;
            depth = saved[open_ifs - 1];
            break;
        case OpKind::then:
            --open_ifs;
            if (depth != (has_else[open_ifs] ? first[open_ifs] : saved[open_ifs])) return false;
            break;
        // begin ... while ... repeat and begin ... until inside, each pass
        // leaving the depth it found (begin's record kept with the ifs').
        case OpKind::begin:
            if (open_ifs == 16) return false;
            saved[open_ifs] = depth;
            has_else[open_ifs++] = false;
            break;
        case OpKind::while_:
            if (!open_ifs) return false;
            --depth;
            first[open_ifs - 1] = depth;
            has_else[open_ifs - 1] = true;
            break;
        case OpKind::repeat:
            if (!open_ifs || !has_else[open_ifs - 1] || depth != saved[open_ifs - 1]) return false;
            depth = first[--open_ifs];
            break;
        case OpKind::until:
            --depth;
            if (!open_ifs || has_else[open_ifs - 1] || depth != saved[--open_ifs]) return false;
            break;
        default: {
            StackEffect e;
            if (!stack_effect(o.kind, e)) return false;
            depth += e.pushes - e.takes;
        }
        }
        if (depth < -64) return false;
    }
    return false;
}

// The index stepped in EDX and stored into the frame on every pass, so that
// whatever leaves the loop finds the frame as the run-time words leave it
// (unless nothing in a loop's body may read it there: no call, no exit,
// no load of EDX from the frame; the frame then holds the index only when
// the loop ends); at its end rt_enddo, given an index one below the limit,
// closes the frame. A +loop first makes rt_+enddo's check of its step: where the body
// took more cells than the stack held, the run-time word runs and raises
// its error.
void Compiler::end_loop(bool plus) {
    int32_t step = 1;
    if (plus) step = s.pop().v;  // a literal, by the record's condition
    Structure st = open[--open_count];
    if (plus) s.flush();
    else s.normalize(st.k);
    Patch leave{0, Width::rel32};
    if (plus) {
        forms::alu(Alu::cmp, psp, forms::at_address(running_param_top_address()));
        Patch fine = jcc_forward(Cond::le, Width::rel8);
        compile_literal(step);
        x86::call_with_offset_to(run_time_word("rt_+enddo"), st.at);
        leave = jmp_forward();
        patch(fine, code_here_address());
        s.normalize(st.k);
    }
    bool unseen = !plus && known.index && !s.index_taken && index_reads == st.reads;
    ensure_index();
    if (step == 1) {
        emit_byte(0x42);  // inc edx
    } else {
        forms::alu(Alu::add, edx, immediate(step));
    }
    if (!unseen) forms::store(at(ecx, int32_t(layout::index)), in_reg(edx));
    forms::alu(Alu::cmp, edx, at(ecx, int32_t(layout::limit)));
    jcc_back(step >= 0 ? Cond::l : Cond::g, st.body);
    s.flush();
    forms::mov(eax, at(ecx, int32_t(layout::limit)));
    emit_byte(0x48);  // dec eax
    forms::store(at(ecx, int32_t(layout::index)), in_reg(eax));
    x86::call_with_offset_to(run_time_word("rt_enddo"), code_here_address());
    if (plus) patch(leave, code_here_address());
    if (st.twice && st.first_copy) {
        // The second copy, with its checks, from the state at the first's
        // start (the frame and index registers loaded, the stack canonical).
        Patch join = jmp_forward();
        patch(st.checked, code_here_address());
        // The layout's cells loaded as the first copy's head loads them.
        VirtualStack canonical;
        canonical.loop_registers = true;
        canonical.normalize(st.k);
        *this = snapshot;
        unchecked_copy = false;
        Structure& again = open[open_count - 1];
        again.first_copy = false;
        again.join = join;
        again.body = code_here_address();
        return;
    }
    if (st.twice) patch(st.join, code_here_address());
    --loops;
    s.loop_registers = loops != 0;
    known = {};
    label();
}

// Outside do loops the epilogue is a return alone (no local frame, no
// automatic words here), which the exit makes itself; `;` is told that
// the definition has an exit (no tail jump), as the exit list tells it.
void Compiler::exit_definition() {
    ++index_reads;
    s.flush();
    if (loops == 0) {
        x86::ret();
        returns = true;
    } else {
        exit_list_check_room();
        exit_list_add(jmp_forward().at - sys.CodeBase);
    }
    emit_pending();
    reachable = false;
    last_call_end = 0;
}

}  // namespace kalvo::optimiser::whole
