// The whole-definition compiler's fetches, stores and elements
// (definition_compiler_parts.h): the cells beneath a fetch written to their
// places where the address may reach them, a store among the stacks seen
// through the stored cells.
#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/definition_compiler_parts.h"
#include "platform/process/stack_arena.h"

namespace kalvo::optimiser::whole {

PendingStore pending[max_pending];
uint32_t pending_count = 0;

namespace {

struct Patches {
    Patch below, above;
};

// ! C! +! through the target operand.
void emit_store(const Operand& target, const Operand& value, uint8_t bytes, bool add) {
    if (add) forms::alu_to(Alu::add, target, value);
    else if (bytes == 1) forms::store_byte(target, value);
    else forms::store(target, value);
}

// The jumps taken when the address in r lies outside the threads' stacks.
Patches stack_range_test(Reg r) {
    forms::alu(Alu::cmp, r, immediate(int32_t(platform::stack_arena_base)));
    Patch below = jcc_forward(Cond::b, Width::rel32);
    forms::alu(Alu::cmp, r, immediate(int32_t(platform::stack_arena_base + platform::stack_arena_size)));
    return {below, jcc_forward(Cond::ae, Width::rel32)};
}

}  // namespace

// A fetch may read any cell of the stack, as the default code keeps it in
// memory: the cells beneath it are written to their places first, once.
// Through a computed address, that is done only when the address lies
// among the threads' stacks (which no word's address reaches), by a path
// out of the way that writes them and comes back to the fetch.
void Compiler::fetch(uint8_t bytes) {
    Operand a = s.pop();
    Operand cell = a;
    Reg r;
    if (a.kind == Operand::imm) {
        bool among_stacks = uint32_t(a.v) - platform::stack_arena_base < platform::stack_arena_size;
        if (s.count && among_stacks) s.write_through(a);
        r = s.take_register(0);
        cell = forms::at_address(uint32_t(a.v));
    } else {
        r = into_register(s, a, true, 0);
        cell = at(r, 0);
        Reg scratch;
        bool aside = s.count && !s.all_written() && pending_count < max_pending;
        bool park = aside && !s.scratch_for(bit(r), scratch);
        if (s.count && !aside) s.write_through(a);
        if (aside) {
            PendingStore& p = pending[pending_count++];
            forms::alu(Alu::cmp, r, immediate(int32_t(platform::stack_arena_base)));
            p.from = jcc_forward(Cond::ae, Width::rel32);
            p.fast = code_here_address();
            p.state = s;
            p.target = in_reg(r);
            p.fetch = true;
            p.scratch = scratch;
            p.park = park;
        }
    }
    if (bytes == 1) forms::movzx_byte(r, cell);
    else forms::mov(r, cell);
    s.push(in_reg(r));
}

// A store may reach any cell of the stack, as the default code keeps it in
// memory. Where the cells beneath its operands are all registers, the store
// is made as it is, unless its address lies among the threads' stacks
// (which no word's address reaches, a computed one could): then the cells
// are stored first and loaded again after it. Other cells are stored first.
void Compiler::store(uint8_t bytes, bool add) {
    Operand a = s.pop(), v = s.pop();
    // Registers, each holding one cell: loaded again one by one, they take
    // whatever the store left in their places.
    bool registers = true;
    for (uint32_t n = 0; n < s.count; ++n)
        registers = registers && s.cells[n].kind == Operand::reg && s.uses(s.cells[n].r) == 1;
    bool among_stacks = a.kind == Operand::imm && uint32_t(a.v) - platform::stack_arena_base < platform::stack_arena_size;
    if (s.count && (!registers || among_stacks)) s.flush(busy_of(a) | busy_of(v), &a, &v);
    Operand target;
    if (a.kind == Operand::imm) target = forms::at_address(uint32_t(a.v));
    else target = at(into_register(s, a, false, busy_of(v), &v), 0);
    if (v.kind != Operand::imm) into_register(s, v, false, busy_of(target), &target);
    auto emit = [&] { emit_store(target, v, bytes, add); };
    if (!s.count || target.kind != Operand::mem) return emit();
    // The address among the threads' stacks only from the address up:
    // the path that tells is out of the way, where control cannot fall
    // (after a jump back or at the end of the definition).
    if (pending_count == max_pending) {
        Patches outside = stack_range_test(target.r);
        s.emit_flush_copy();
        emit();
        s.emit_reload_copy();
        Patch done = jmp_forward();
        patch(outside.below, code_here_address());
        patch(outside.above, code_here_address());
        emit();
        patch(done, code_here_address());
        return;
    }
    PendingStore& p = pending[pending_count++];
    forms::alu(Alu::cmp, target.r, immediate(int32_t(platform::stack_arena_base)));
    p.from = jcc_forward(Cond::ae, Width::rel32);
    p.fast = code_here_address();
    emit();
    p.cont = code_here_address();
    p.state = s;
    p.target = target;
    p.value = v;
    p.bytes = bytes;
    p.add = add;
    p.fetch = false;
}

void Compiler::emit_pending() {
    for (uint32_t n = 0; n < pending_count; ++n) {
        PendingStore& p = pending[n];
        patch(p.from, code_here_address());
        forms::alu(Alu::cmp, p.target.r,
                   immediate(int32_t(platform::stack_arena_base + platform::stack_arena_size)));
        jcc_back(Cond::ae, p.fast);
        if (p.fetch) {
            p.state.emit_write_through_copy(p.scratch, p.park);
            x86::jmp(p.fast);
            continue;
        }
        p.state.emit_flush_copy();
        emit_store(p.target, p.value, p.bytes, p.add);
        p.state.emit_reload_copy();
        x86::jmp(p.cont);
    }
    pending_count = 0;
}

void Compiler::element(const Op& o) {
    Operand i = s.pop();
    Operand field = at(ddir, int32_t(o.field));
    if (i.kind == Operand::imm) {
        uint32_t scaled = uint32_t(i.v);
        if (o.kind == OpKind::element) scaled = o.scale_multiply ? scaled * uint32_t(o.value) : scaled << o.value;
        Reg r = s.take_register(0);
        forms::mov(r, field);
        if (scaled) forms::alu(Alu::add, r, immediate(int32_t(scaled)));
        return s.push(in_reg(r));
    }
    Reg r = into_register(s, i, true, 0);
    if (o.kind == OpKind::element) {
        if (!o.scale_multiply && o.value) forms::shift(4, r, uint8_t(o.value));
        else if (o.scale_multiply && o.value != 1) forms::imul(r, in_reg(r), o.value);
    }
    forms::alu(Alu::add, r, field);
    s.push(in_reg(r));
}

}  // namespace kalvo::optimiser::whole
