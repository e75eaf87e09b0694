#include "compiler/optimiser/virtual_stack.h"

namespace kalvo::optimiser {
namespace {

using namespace x86;

constexpr Reg pool[] = {eax, ebx, ecx, edx};

using forms::is_memory;

void move_with_esi(Operand* a, int32_t moved) {
    if (a && a->kind == Operand::mem && a->r == psp) a->v -= moved;
}

// Moves ESI to the canonical top, then stores cells[0..count) at their
// places; returns the move. ESI moves first, as the default code's pushes
// move it before they store: a store past the stack's last cell then
// faults with ESI where the default code's would be.
int32_t emit_stores(const VirtualStack& s, uint32_t busy) {
    int32_t moved = s.canonical_offset();
    if (moved) forms::lea(psp, psp, moved);
    auto slot = [&](uint32_t k) { return forms::at(psp, s.top_offset - int32_t(4 * (k + 1)) - moved); };
    // Registers and literals first; then the memory operands through a
    // register that no operand in flight holds (every cell's register is
    // free once stored), or, with none, through one in flight, kept in
    // the cell meanwhile.
    for (uint32_t k = 0; k < s.count; ++k) {
        const Operand& c = s.cells[k];
        if (is_memory(c)) continue;
        forms::store(slot(k), c);
    }
    for (uint32_t k = 0; k < s.count; ++k) {
        const Operand& c = s.cells[k];
        if (!is_memory(c)) continue;
        Reg temp = eax;
        bool found = false;
        for (Reg r : pool)
            if (s.allocatable(r) && !(busy & bit(r)) && r != c.r && !(s.loop_registers && r == edx && s.uses(edx))) {
                temp = r;
                found = true;
                break;
            }
        if (found) {
            if (s.loop_registers && temp == edx) s.index_taken = true;
            forms::mov(temp, c);
            forms::store(slot(k), forms::in_reg(temp));
            continue;
        }
        // No free register: one in flight parked in the slot meanwhile.
        for (Reg r : pool)
            if (s.writable(r) && r != c.r) temp = r;
        forms::store(slot(k), forms::in_reg(temp));
        forms::mov(temp, c);
        forms::xchg(slot(k), temp);
    }
    return moved;
}

}  // namespace

uint32_t bit(Reg r) { return 1u << uint8_t(r); }

uint32_t busy_of(const Operand& a) {
    if (a.kind == Operand::reg || a.kind == Operand::mem) return bit(a.r);
    return 0;
}

bool VirtualStack::allocatable(Reg r) const {
    if (r == psp || r == ddir || r == rsp || r == frame) return false;
    return !(loop_registers && r == ecx);
}

// EDX holds the index unless it was taken for a value of its own.
bool VirtualStack::writable(Reg r) const {
    return allocatable(r) && !(loop_registers && r == edx && !index_taken && !edx_value);
}

uint32_t VirtualStack::uses(Reg r) const {
    uint32_t n = 0;
    for (uint32_t k = 0; k < count; ++k)
        if ((cells[k].kind == Operand::reg || cells[k].kind == Operand::mem) && cells[k].r == r) ++n;
    return n;
}

bool VirtualStack::free_register(uint32_t busy, Reg& r) const {
    for (Reg candidate : pool)
        if (allocatable(candidate) && !(busy & bit(candidate)) && uses(candidate) == 0) {
            r = candidate;
            if (loop_registers && r == edx) index_taken = true;
            return true;
        }
    return false;
}

// The bottom cell stored to its place, which becomes the memory's top.
bool VirtualStack::spill_bottom() {
    if (!count || is_memory(cells[0])) return false;
    if (!written[0]) forms::store(forms::at(psp, top_offset - 4), cells[0]);
    top_offset -= 4;
    for (uint32_t n = 1; n < count; ++n) {
        cells[n - 1] = cells[n];
        written[n - 1] = written[n];
    }
    --count;
    return true;
}

Reg VirtualStack::take_register(uint32_t busy, Operand* a, Operand* b) {
    Reg r;
    // The cells from the bottom stored one by one until a register is
    // free, all of them where one cannot be.
    while (!free_register(busy, r))
        if (!spill_bottom()) break;
    for (int round = 0; round < 2; ++round) {
        if (free_register(busy, r)) return r;
        flush(busy, a, b);
    }
    // Every allocatable register is in flight: not reached, the operations
    // hold at most two.
    return eax;
}

void VirtualStack::push(const Operand& c) {
    if (count == max_virtual_cells) flush(busy_of(c));
    written[count] = false;
    cells[count++] = c;
}

void VirtualStack::write_through(Operand& a) {
    Reg scratch;
    if (!scratch_for(busy_of(a), scratch)) return flush(busy_of(a), &a);
    emit_write_through_copy(scratch, false);
    for (uint32_t k = 0; k < count; ++k) written[k] = true;
}

bool VirtualStack::all_written() const {
    for (uint32_t k = 0; k < count; ++k)
        if (!written[k]) return false;
    return true;
}

bool VirtualStack::scratch_for(uint32_t busy, Reg& scratch) const {
    bool needed = false;
    for (uint32_t k = 0; k < count; ++k) {
        busy |= busy_of(cells[k]);
        needed = needed || (!written[k] && is_memory(cells[k]));
    }
    scratch = eax;
    if (!needed) return true;
    for (Reg candidate : pool)
        if (writable(candidate) && !(busy & bit(candidate))) {
            scratch = candidate;
            return true;
        }
    return false;
}

void VirtualStack::emit_write_through_copy(Reg scratch, bool park) const {
    for (uint32_t k = 0; k < count; ++k) {
        if (written[k]) continue;
        const Operand& c = cells[k];
        Operand slot = forms::at(psp, top_offset - int32_t(4 * (k + 1)));
        if (is_memory(c) && park) {
            // No register free: one in use parked in the slot meanwhile
            // and exchanged back (this path is out of the way).
            Reg p = c.kind == Operand::mem && c.r == eax ? ebx : eax;
            forms::store(slot, forms::in_reg(p));
            forms::mov(p, c);
            forms::xchg(slot, p);
        } else if (is_memory(c)) {
            forms::mov(scratch, c);
            forms::store(slot, forms::in_reg(scratch));
        } else {
            forms::store(slot, c);
        }
    }
}

Operand VirtualStack::pop() {
    if (count) return cells[--count];
    Operand top = forms::at(psp, top_offset);
    top_offset += 4;
    return top;
}

Operand VirtualStack::peek(uint32_t depth, uint32_t busy) {
    if (depth < count) return cells[count - 1 - depth];
    Operand cell = forms::at(psp, top_offset + int32_t(4 * (depth - count)));
    Reg r = take_register(busy, &cell);
    forms::mov(r, cell);
    return forms::in_reg(r);
}

void VirtualStack::flush(uint32_t busy, Operand* a, Operand* b) {
    if (a) busy |= busy_of(*a);
    if (b) busy |= busy_of(*b);
    int32_t moved = emit_stores(*this, busy);
    esi_moved += moved;
    move_with_esi(a, moved);
    move_with_esi(b, moved);
    count = 0;
    top_offset = 0;
}

void VirtualStack::emit_flush_copy(uint32_t busy) const { emit_stores(*this, busy); }

void VirtualStack::emit_reload_copy() const {
    int32_t moved = canonical_offset();
    for (uint32_t k = 0; k < count; ++k)
        forms::mov(cells[k].r, forms::at(psp, top_offset - int32_t(4 * (k + 1)) - moved));
    if (moved) forms::lea(psp, psp, -moved);
}

void VirtualStack::set_layout(uint32_t k) {
    count = k;
    top_offset = 0;
    written[0] = written[1] = false;
    if (k == 1) cells[0] = forms::in_reg(eax);
    if (k == 2) {
        cells[0] = forms::in_reg(ebx);
        cells[1] = forms::in_reg(eax);
    }
}

void VirtualStack::normalize(uint32_t k) {
    // More cells than the layout holds: all of them stored, the layout's
    // loaded back (rare: the layouts follow what the code keeps).
    if (count > k) flush();
    // Fewer: the cells beneath loaded from memory.
    while (count < k) {
        uint32_t busy = 0;
        for (uint32_t n = 0; n < count; ++n) busy |= busy_of(cells[n]);
        Reg r;
        if (!free_register(busy, r)) {
            flush();
            continue;
        }
        forms::mov(r, forms::at(psp, top_offset));
        top_offset += 4;
        for (uint32_t n = count; n > 0; --n) {
            cells[n] = cells[n - 1];
            written[n] = written[n - 1];
        }
        cells[0] = forms::in_reg(r);
        written[0] = true;
        ++count;
    }
    if (top_offset) {
        forms::lea(psp, psp, top_offset);
        esi_moved += top_offset;
        top_offset = 0;
    }
    if (k == 0) return;
    Operand top = cells[k - 1];
    if (k == 1) {
        forms::mov(eax, top);
    } else {
        Operand second = cells[0];
        bool second_reads_eax = second.kind == Operand::reg && second.r == eax;
        bool top_reads_ebx = top.kind == Operand::reg && top.r == ebx;
        if (second_reads_eax && top_reads_ebx) {
            forms::xchg(forms::in_reg(eax), ebx);
        } else if (second_reads_eax) {
            forms::mov(ebx, second);
            forms::mov(eax, top);
        } else {
            forms::mov(eax, top);
            forms::mov(ebx, second);
        }
    }
    set_layout(k);
}

bool index_in_place(VirtualStack& s, const Operand& a, uint32_t busy) {
    Reg free;
    if (a.kind != Operand::reg || a.r != edx || !s.loop_registers || s.uses(edx) || (busy & bit(edx)) ||
        s.free_register(busy | bit(edx), free))
        return false;
    s.index_taken = true;
    return true;
}

Reg into_register(VirtualStack& s, Operand& a, bool writable, uint32_t busy, Operand* other) {
    if (a.kind == Operand::reg && (!writable || (s.uses(a.r) == 0 && s.writable(a.r)))) return a.r;
    if (writable && index_in_place(s, a, busy)) return edx;
    Reg r = s.take_register(busy | busy_of(a), &a, other);
    forms::mov(r, a);
    a = forms::in_reg(r);
    return r;
}

}  // namespace kalvo::optimiser
