// The whole-definition compiler's arithmetic, comparisons, stack words and
// mod (definition_compiler_parts.h).
#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/definition_compiler_parts.h"
#include "compiler/optimiser/magic_divisor.h"
#include "kernel/machine.h"
#include "kernel/running_thread.h"

#include <utility>

namespace kalvo::optimiser::whole {

// The next op is if, while or until, which test the top cell's flag.
bool Compiler::flag_tested_next() const {
    return next < count && (ops[next].kind == OpKind::if_ || ops[next].kind == OpKind::while_ ||
                            ops[next].kind == OpKind::until);
}

void Compiler::binary(Alu alu) {
    Operand b = s.pop(), a = s.pop();
    if (a.kind == Operand::imm && b.kind == Operand::imm) return s.push(immediate(fold(alu, a.v, b.v)));
    // `and` by a literal whose result only a test reads: the bits tested in
    // place.
    if (alu == Alu::and_ && (a.kind == Operand::imm || b.kind == Operand::imm) && flag_tested_next()) {
        if (a.kind == Operand::imm) std::swap(a, b);
        if (a.kind == Operand::abs) into_register(s, a, false, 0);
        forms::test(a, b.v);
        fused = true;
        fused_true = Cond::ne;
        return;
    }
    bool commutes = alu != Alu::sub;
    // The cell beneath in memory: changed in place, and the top of memory
    // again.
    if (at_esi(a) && !at_esi(b)) {
        if (is_memory(b)) into_register(s, b, false, 0, &a);
        forms::alu_to(alu, a, b);
        s.top_offset -= 4;
        return;
    }
    if (commutes && (a.kind == Operand::imm || (is_memory(a) && !is_memory(b)) ||
                     (a.kind == Operand::reg && b.kind == Operand::reg && s.uses(a.r) && !s.uses(b.r)))) {
        Operand t = a;
        a = b;
        b = t;
    }
    // A literal added to a register that must keep its value (the loop's
    // index, a cell held twice): one lea into another register.
    if ((alu == Alu::add || alu == Alu::sub) && a.kind == Operand::reg && b.kind == Operand::imm &&
        !(s.uses(a.r) == 0 && s.writable(a.r)) && !index_in_place(s, a, 0)) {
        Reg r = s.take_register(busy_of(a), &a);
        uint32_t d = alu == Alu::add ? uint32_t(b.v) : 0u - uint32_t(b.v);
        forms::lea(r, a.r, int32_t(d));
        return s.push(in_reg(r));
    }
    Reg r = into_register(s, a, true, busy_of(b), &b);
    forms::alu(alu, r, b);
    s.push(in_reg(r));
}

void Compiler::multiply() {
    Operand b = s.pop(), a = s.pop();
    if (a.kind == Operand::imm && b.kind == Operand::imm) return s.push(immediate(int32_t(uint32_t(a.v) * uint32_t(b.v))));
    if (a.kind == Operand::imm) {
        Operand t = a;
        a = b;
        b = t;
    }
    if (b.kind == Operand::imm) {
        Reg r;
        if (a.kind == Operand::reg && s.uses(a.r) == 0 && s.writable(a.r)) r = a.r;
        else if (index_in_place(s, a, 0)) r = edx;
        else r = s.take_register(busy_of(a), &a);
        // By 2, 3, 5 or 9: one lea (a literal added next folded into it),
        // quicker than a multiply.
        uint8_t shift = b.v == 2 ? 0 : b.v == 3 ? 1 : b.v == 5 ? 2 : b.v == 9 ? 3 : 4;
        if (shift < 4) {
            if (a.kind != Operand::reg) {
                forms::mov(r, a);
                a = in_reg(r);
            }
            int32_t disp = 0;
            if (next + 1 < count && ops[next].kind == OpKind::literal && ops[next + 1].kind == OpKind::binary &&
                Alu(ops[next + 1].alu) == Alu::add) {
                disp = ops[next].value;
                next += 2;
            }
            forms::lea_scaled(r, a.r, a.r, shift, disp);
            return s.push(in_reg(r));
        }
        forms::imul(r, a, b.v);
        return s.push(in_reg(r));
    }
    Reg r = into_register(s, a, true, busy_of(b), &b);
    forms::imul(r, b);
    s.push(in_reg(r));
}

// The divisor a literal other than 0 and -1 (the record's condition):
// truncated toward zero, as idiv divides.
void Compiler::divide(int32_t divisor) {
    Operand a = s.pop();
    if (a.kind == Operand::imm && !(a.v == INT32_MIN && divisor == -1)) return s.push(immediate(a.v / divisor));
    if (divisor == 1) {
        if (at_esi(a)) into_register(s, a, false, 0);
        return s.push(a);
    }
    uint32_t shift = power_of_two_shift(divisor);
    if (shift) {
        Reg r = into_register(s, a, true, 0);
        Reg t = s.take_register(bit(r), &a);
        // t: 2^shift - 1 for a negative dividend, else 0 (for 2, its sign
        // bit alone).
        forms::mov(t, in_reg(r));
        if (shift > 1) forms::shift(7, t, 31);
        forms::shift(5, t, uint8_t(32 - shift));
        forms::alu(Alu::add, r, in_reg(t));
        forms::shift(7, r, uint8_t(shift));
        if (divisor < 0) forms::neg(r);
        return s.push(in_reg(r));
    }
    // The multiply takes EAX and EDX: the cells are stored, the dividend
    // held in EBX; EDX, where it held the loop's index, is loaded again.
    s.flush(busy_of(a), &a);
    forms::mov(ebx, a);
    MagicDivisor m = magic_divisor(divisor);
    forms::mov(eax, immediate(m.multiplier));
    emit_byte(0xF7);  // imul ebx: edx:eax = eax * ebx
    emit_byte(0xEB);
    if (divisor > 0 && m.multiplier < 0) forms::alu(Alu::add, edx, in_reg(ebx));
    if (divisor < 0 && m.multiplier > 0) forms::alu(Alu::sub, edx, in_reg(ebx));
    if (m.shift) forms::shift(7, edx, uint8_t(m.shift));
    forms::mov(eax, in_reg(edx));
    forms::shift(5, eax, 31);
    forms::alu(Alu::add, eax, in_reg(edx));
    known.index = false;
    s.push(in_reg(eax));
}

void Compiler::compare(Cond c) {
    Operand b = s.pop(), a = s.pop();
    bool branch = flag_tested_next();
    if (a.kind == Operand::imm && b.kind == Operand::imm) return s.push(immediate(holds(c, a.v, b.v) ? -1 : 0));
    Reg flag = eax;
    if (!branch) flag = s.take_register(busy_of(a) | busy_of(b), &a, &b);
    auto exchange = [&] {
        Operand t = a;
        a = b;
        b = t;
        c = exchanged(c);
    };
    if (a.kind == Operand::imm || (is_memory(a) && b.kind == Operand::reg)) exchange();
    if (is_memory(a) && is_memory(b))
        into_register(s, a, false, busy_of(b) | (branch ? 0 : bit(flag)), &b);
    if (a.kind == Operand::reg) forms::alu(Alu::cmp, a.r, b);
    else forms::alu_to(Alu::cmp, a, b);
    if (branch) {
        fused = true;
        fused_true = c;
        return;
    }
    forms::setcc(c, flag);
    forms::movzx_low_byte(flag);
    forms::neg(flag);
    s.push(in_reg(flag));
}

void Compiler::unary(bool negate) {
    Operand a = s.pop();
    if (a.kind == Operand::imm) return s.push(immediate(negate ? int32_t(0u - uint32_t(a.v)) : ~a.v));
    Reg r = into_register(s, a, true, 0);
    if (negate) forms::neg(r);
    else forms::not_(r);
    s.push(in_reg(r));
}

// Stack words; the ordinary ones (ddup, rot, -rot, tuck) check their cells
// in every mode: where the cells they take were not all pushed here, they
// are called.
void Compiler::stack_word(OpKind k, uint32_t target) {
    uint32_t needs = k == OpKind::ddup || k == OpKind::tuck ? 2 : k == OpKind::rot || k == OpKind::minus_rot ? 3 : 0;
    // The cells they take must be among those pushed here (the stack
    // beneath the definition may hold fewer), else their checks are made.
    bool present = s.count >= needs && proven_depth() >= int32_t(needs);
    if (k == OpKind::ddup && !present) return ddup_checked(target);
    if (needs && !present) return call(target);
    if (k == OpKind::ddup) room_check(target, 2);
    if (k == OpKind::tuck) room_check(target, 1);
    switch (k) {
    case OpKind::dup: {
        Operand a = s.peek(0, 0);
        return s.push(a);
    }
    case OpKind::drop: s.pop(); return;
    case OpKind::ddrop: s.pop(); s.pop(); return;
    case OpKind::over: {
        Operand a = s.peek(1, 0);
        return s.push(a);
    }
    case OpKind::swap: {
        Operand b = s.pop();
        if (at_esi(b)) into_register(s, b, false, 0);
        Operand a = s.pop();
        if (at_esi(a)) into_register(s, a, false, busy_of(b), &b);
        s.push(b);
        return s.push(a);
    }
    case OpKind::nip: {
        Operand b = s.pop();
        if (at_esi(b)) into_register(s, b, false, 0);
        s.pop();
        return s.push(b);
    }
    case OpKind::ddup: {
        Operand a = s.cells[s.count - 2], b = s.cells[s.count - 1];
        s.push(a);
        return s.push(b);
    }
    case OpKind::tuck: {
        Operand b = s.pop(), a = s.pop();
        s.push(b);
        s.push(a);
        return s.push(b);
    }
    case OpKind::rot: {
        Operand c = s.pop(), b = s.pop(), a = s.pop();
        s.push(b);
        s.push(c);
        return s.push(a);
    }
    case OpKind::minus_rot: {
        Operand c = s.pop(), b = s.pop(), a = s.pop();
        s.push(c);
        s.push(a);
        return s.push(b);
    }
    default: return;
    }
}

// A fetch may read any cell of the stack as the default code keeps it in
// memory: the cells beneath its address are written to their places first
// (once for each cell, however many fetches follow).
// ddup on cells that were not all pushed here: its check of the cells and
// of the room, as the word makes it (2 cells at least, 13 at most); where
// it fails, the word is called on the stored stack, and raises the error.
void Compiler::ddup_checked(uint32_t target) {
    Reg t = s.take_register(0);
    int32_t canonical = s.canonical_offset();
    forms::mov(t, forms::at_address(running_param_top_address()));
    forms::alu(Alu::sub, t, in_reg(psp));
    forms::alu(Alu::sub, t, immediate(canonical + int32_t(2 * cell_size)));
    forms::alu(Alu::cmp, t, immediate(int32_t(param_stack_size - 5 * cell_size)));
    Patch fine = jcc_forward(Cond::be, Width::rel32);
    s.emit_flush_copy();
    x86::call(target);
    patch(fine, code_here_address());
    Operand a = s.peek(1, 0);
    Operand b = s.peek(0, busy_of(a));
    s.push(a);
    s.push(b);
}

// mod on two cells pushed here, outside do loops: the division in line
// (dividend in EAX, remainder in EDX), the divisors that fault or that
// the word treats apart (0 and -1) passed to the word itself, on the
// stored stack, after which the cells are loaded again.
void Compiler::modulo(uint32_t target) {
    Operand b = s.pop(), a = s.pop();
    uint32_t in_flight = busy_of(a) | busy_of(b);
    // EAX and EDX hold no cell.
    for (Reg r : {eax, edx}) {
        if (!s.uses(r)) continue;
        Reg other;
        if (s.free_register(in_flight | bit(eax) | bit(edx), other)) {
            forms::mov(other, in_reg(r));
            for (uint32_t n = 0; n < s.count; ++n)
                if (s.cells[n].kind == Operand::reg && s.cells[n].r == r) s.cells[n].r = other;
        } else {
            s.flush(in_flight, &a, &b);
        }
    }
    Reg divisor;
    if (b.kind == Operand::reg && b.r != eax && b.r != edx) {
        divisor = b.r;
    } else {
        divisor = s.take_register(in_flight | bit(eax) | bit(edx), &a, &b);
        forms::mov(divisor, b);
    }
    forms::mov(eax, a);
    forms::test(divisor, divisor);
    Patch zero = jcc_forward(Cond::e, Width::rel32);
    forms::alu(Alu::cmp, divisor, immediate(-1));
    Patch fast = jcc_forward(Cond::ne, Width::rel32);
    patch(zero, code_here_address());
    VirtualStack with_operands = s;
    with_operands.push(in_reg(eax));
    with_operands.push(in_reg(divisor));
    with_operands.emit_flush_copy();
    x86::call(target);
    forms::mov(edx, at(psp, 0));
    forms::lea(psp, psp, -(with_operands.canonical_offset() + int32_t(cell_size)));
    for (uint32_t n = 0; n < s.count; ++n)
        if (s.cells[n].kind == Operand::reg) forms::mov(s.cells[n].r, at(psp, s.top_offset - int32_t(4 * (n + 1))));
    Patch done = jmp_forward();
    patch(fast, code_here_address());
    emit_byte(0x99);  // cdq
    emit_byte(0xF7);  // idiv divisor
    emit_byte(uint8_t(0xF8 | uint8_t(divisor)));
    patch(done, code_here_address());
    s.push(in_reg(edx));
}

}  // namespace kalvo::optimiser::whole
