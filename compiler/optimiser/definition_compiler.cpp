#include "compiler/optimiser/definition_compiler.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/emitted_code.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/definition_state.h"
#include "compiler/exit_list.h"
#include "compiler/optimiser/definition_compiler_parts.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "kernel/running_thread.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace whole {

Compiler Compiler::snapshot;

void Compiler::ensure_frame() {
    if (known.frame) return;
    forms::mov(ecx, forms::at_address(running_loop_frame_address()));
    known.frame = true;
}

// EDX taken for a value of its own: the index is loaded again where it is
// next needed.
void Compiler::sync_index() {
    if (!s.index_taken) return;
    known.index = false;
    s.index_taken = false;
}

void Compiler::ensure_index() {
    sync_index();
    ensure_frame();
    if (known.index) return;
    ++index_reads;
    if (s.uses(edx)) {
        // A cell held in EDX moves to another register first.
        Reg r;
        if (s.free_register(bit(edx), r) && r != edx) {
            forms::mov(r, in_reg(edx));
            for (uint32_t n = 0; n < s.count; ++n)
                if (s.cells[n].kind == Operand::reg && s.cells[n].r == edx) s.cells[n].r = r;
        } else {
            s.flush();
        }
    }
    forms::mov(edx, at(ecx, int32_t(layout::index)));
    known.index = true;
    s.edx_value = false;
}

// A call, on the stack as the default code leaves it. The ordinary words
// that the tier's forms compile in line with their checks (>r, r, r>,
// execute, mod, ddup on cells not pushed here, ...) are those forms, which
// keep no register; but the definition's last word stays a call, which `;`
// makes its tail jump as in the default code.
void Compiler::call(uint32_t target) {
    ++index_reads;
    if (target == mod_code() && s.count >= 2 && proven_depth() >= 2 && loops == 0 && next != count)
        return modulo(target);
    s.flush();
    emitted_code_forgotten();
    bool last = next == count;
    if (next + 2 < count && ops[next].kind == OpKind::call && ops[next + 1].kind == OpKind::call &&
        inline_r_r_execute(target, ops[next].target, ops[next + 1].target)) {
        next += 2;
        last_call_end = 0;
    } else if (last || !inline_ordinary_word(target)) {
        x86::call(target);
        last_call_end = code_here_address();
        last_call_target = target;
    } else {
        last_call_end = 0;
    }
    emitted_code_forgotten();
    forget_loop_registers();
    room_known = false;
    anchor_depth();
}

void Compiler::op(const Op& o) {
    sync_index();
    s.edx_value = s.loop_registers && !known.index;
    // The definition's last word, when it is an ordinary word (whose check
    // can fail), stays its call, which `;` makes the tail jump: a report
    // from it names the same calls as the default code's.
    bool ordinary = o.kind == OpKind::index || o.kind == OpKind::ddup || o.kind == OpKind::tuck ||
                    o.kind == OpKind::rot || o.kind == OpKind::minus_rot;
    if (ordinary && next == count) return call(o.target);
    switch (o.kind) {
    case OpKind::literal: return s.push(immediate(o.value));
    case OpKind::binary: return binary(Alu(o.alu));
    case OpKind::multiply: return multiply();
    case OpKind::divide: return divide(ops[next - 2].value);
    case OpKind::compare: return compare(o.cond);
    case OpKind::negate: return unary(true);
    case OpKind::invert: return unary(false);
    case OpKind::dup:
    case OpKind::drop:
    case OpKind::swap:
    case OpKind::over:
    case OpKind::nip:
    case OpKind::ddup:
    case OpKind::ddrop:
    case OpKind::rot:
    case OpKind::minus_rot:
    case OpKind::tuck: return stack_word(o.kind, o.target);
    case OpKind::fetch: return fetch(o.bytes);
    case OpKind::store: return store(o.bytes, false);
    case OpKind::plus_store: return store(4, true);
    case OpKind::index: return loop_index(uint32_t(o.value), o.target);
    case OpKind::element:
    case OpKind::byte_element: return element(o);
    case OpKind::variable: return s.push(at(ddir, int32_t(o.field)));
    case OpKind::call: return call(o.target);
    case OpKind::do_: return do_loop();
    case OpKind::loop: return end_loop(false);
    case OpKind::plus_loop: return end_loop(true);
    case OpKind::if_: return open_forward(Open::if_);
    case OpKind::else_: return structure_else();
    case OpKind::then: return structure_then();
    case OpKind::begin: return structure_begin();
    case OpKind::while_: return open_forward(Open::while_);
    case OpKind::repeat: return structure_repeat();
    case OpKind::until: return structure_back(true);
    case OpKind::again: return structure_back(false);
    case OpKind::exit: return exit_definition();
    }
}

void Compiler::run() {
    ops = definition_record.ops;
    count = definition_record.count;
    plan_layouts();
    for (next = 0; next < count;) {
        const Op& o = ops[next++];
        // A literal divisor is the division's own operand.
        if (o.kind == OpKind::literal && next < count && ops[next].kind == OpKind::divide) continue;
        op(o);
    }
    s.flush();
    bool ends_with_call = last_call_end == code_here_address() && !returns;
    if (pending_count && ends_with_call && exit_list_count() == 0) {
        // The tail jump that `;` would make, made here, so that the paths
        // out of the way can follow it.
        x86::call_to_jump(last_call_end - x86::near_call_size);
        emit_pending();
        ends_with_call = false;
    } else if (pending_count) {
        Patch over = jmp_forward();
        emit_pending();
        patch(over, code_here_address());
        ends_with_call = false;
    }
    sys.LastCallTarget = ends_with_call ? last_call_target : 0;
}

// Whether the record can be compiled: the structures pair as the compiler
// checked them, a while closed by repeat alone, each +loop's step and each
// divisor a literal (not 0 or -1).
bool compilable() {
    const DefinitionRecord& r = definition_record;
    if (!r.valid) return false;
    Open stack[64];
    uint32_t depth = 0;
    for (uint32_t n = 0; n < r.count; ++n) {
        const Op& o = r.ops[n];
        auto top_is = [&](Open k) { return depth && stack[depth - 1] == k; };
        switch (o.kind) {
        case OpKind::divide:
            if (n == 0 || r.ops[n - 1].kind != OpKind::literal || r.ops[n - 1].value == 0 || r.ops[n - 1].value == -1)
                return false;
            break;
        case OpKind::plus_loop:
            if (n == 0 || r.ops[n - 1].kind != OpKind::literal || !top_is(Open::do_)) return false;
            --depth;
            break;
        case OpKind::do_:
        case OpKind::if_:
        case OpKind::begin:
        case OpKind::while_:
            if (depth == 64) return false;
            if (o.kind == OpKind::while_ && !top_is(Open::begin)) return false;
            stack[depth++] = o.kind == OpKind::do_ ? Open::do_ : o.kind == OpKind::if_ ? Open::if_
                             : o.kind == OpKind::begin ? Open::begin : Open::while_;
            break;
        case OpKind::loop:
            if (!top_is(Open::do_)) return false;
            --depth;
            break;
        case OpKind::else_:
            if (!top_is(Open::if_)) return false;
            stack[depth - 1] = Open::else_;
            break;
        case OpKind::then:
            if (!top_is(Open::if_) && !top_is(Open::else_)) return false;
            --depth;
            break;
        case OpKind::repeat:
            if (!top_is(Open::while_)) return false;
            depth -= 2;
            break;
        case OpKind::until:
        case OpKind::again:
            if (!top_is(Open::begin)) return false;
            --depth;
            break;
        default: break;
        }
    }
    return depth == 0 && definition_flags.local_frame == 0;
}

}  // namespace whole


bool compile_whole_definition() {
    using namespace whole;
    if (!compilable()) return false;
    uint32_t start = definition_code_start();
    if (start == 0) return false;
    retract_code_to(start);
    exit_list_reset();
    emitted_code_forgotten();
    static Compiler compiler;
    compiler = Compiler();
    pending_count = 0;
    compiler.run();
    return true;
}

}  // namespace kalvo::optimiser
