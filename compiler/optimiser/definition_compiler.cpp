#include "compiler/optimiser/definition_compiler.h"

#include <utility>

#include "compiler/asm/branches.h"
#include "compiler/asm/emitted_code.h"
#include "compiler/asm/inline_offsets.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/control_support.h"
#include "compiler/definition_state.h"
#include "compiler/exit_list.h"
#include "compiler/loop_frames.h"
#include "compiler/optimiser/definition_record.h"
#include "compiler/optimiser/magic_divisor.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/virtual_stack.h"
#include "kernel/machine.h"
#include "kernel/running_thread.h"
#include "kernel/system_vars.h"
#include "platform/process/stack_arena.h"

namespace kalvo::optimiser {
namespace {

using namespace x86;
using forms::at;
using forms::immediate;
using forms::in_reg;
namespace layout = thread_control_layout;

Cond inverse(Cond c) { return Cond(uint8_t(c) ^ 1); }

// The condition with its operands exchanged (a < b is b > a).
Cond exchanged(Cond c) {
    switch (c) {
    case Cond::l: return Cond::g;
    case Cond::g: return Cond::l;
    case Cond::le: return Cond::ge;
    case Cond::ge: return Cond::le;
    case Cond::b: return Cond::a;
    case Cond::a: return Cond::b;
    case Cond::be: return Cond::ae;
    case Cond::ae: return Cond::be;
    default: return c;
    }
}

bool holds(Cond c, int32_t a, int32_t b) {
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (c) {
    case Cond::e: return a == b;
    case Cond::ne: return a != b;
    case Cond::l: return a < b;
    case Cond::le: return a <= b;
    case Cond::g: return a > b;
    case Cond::ge: return a >= b;
    case Cond::b: return ua < ub;
    case Cond::be: return ua <= ub;
    case Cond::a: return ua > ub;
    case Cond::ae: return ua >= ub;
    }
    return false;
}

int32_t fold(Alu op, int32_t a, int32_t b) {
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (op) {
    case Alu::add: return int32_t(ua + ub);
    case Alu::sub: return int32_t(ua - ub);
    case Alu::and_: return int32_t(ua & ub);
    case Alu::or_: return int32_t(ua | ub);
    case Alu::xor_: return int32_t(ua ^ ub);
    default: return 0;
    }
}

bool is_memory(const Operand& a) { return a.kind == Operand::mem || a.kind == Operand::abs; }
bool at_esi(const Operand& a) { return a.kind == Operand::mem && a.r == psp; }

// What ECX and EDX hold where control meets.
struct Known {
    bool frame = false, index = false;
};

struct Patches {
    Patch below, above;
};

enum class Open : uint8_t { do_, if_, else_, begin, while_ };

struct Structure {
    Open kind;
    uint32_t at = 0;       // do: after rt_do's call; begin: its start; do: body in `body`
    uint32_t body = 0;
    Patch jump{0, Width::rel32};  // if, else, while: the forward jump
    Known known;           // if, while: at the jump; else: at the end of the first part
    uint32_t k = 0;        // the layout where its branches meet (VirtualStack::normalize)
    bool reachable = true; // else: whether the first part's end is reached
    // do: a body compiled twice, without its room checks after one check
    // of the room for them all before the loop, and with them where that
    // fails (the second copy, reached by `checked`); `join` after both.
    bool twice = false, first_copy = false;
    Patch checked{0, Width::rel32};
    Patch join{0, Width::rel32};
};

class Compiler {
public:
    void run();

private:
    VirtualStack s;
    Known known;
    bool reachable = true;
    bool room_known = false;
    int32_t room_at = 0;  // the canonical offset (with esi_moved) at which the room passed
    uint32_t loops = 0;
    Structure open[64];
    uint32_t open_count = 0;
    const Op* ops = nullptr;
    uint32_t count = 0, next = 0;
    bool fused = false;
    Cond fused_true = Cond::e;  // the flags' condition under which the compare holds
    uint32_t last_call_end = 0, last_call_target = 0;

    void op(const Op& o);
    void ensure_frame();
    void ensure_index();
    void sync_index();
    void forget_loop_registers() { known = {}; }
    void call(uint32_t target);
    void binary(Alu op);
    bool flag_tested_next() const;
    void multiply();
    void divide(int32_t divisor);
    void compare(Cond c);
    void unary(bool negate);
    void stack_word(OpKind k, uint32_t target);
    void fetch(uint8_t bytes);
    void ddup_checked(uint32_t target);
    void modulo(uint32_t target);
    void store(uint8_t bytes, bool add);
    void emit_pending();
    void loop_index(uint32_t outer, uint32_t target);
    void loop_index_check();
    bool body_keeps_depth(uint32_t& deepest) const;
    bool unchecked_copy = false;  // the first copy of a body compiled twice
    static Compiler snapshot;     // the state at that copy's start
    void room_check(uint32_t target, uint32_t grows, const Op* replay = nullptr, uint32_t replayed = 0);
    void element(const Op& o);
    // The flag on top (or the compare just made) tested, the rest flushed:
    // the condition under which the branch that skips is taken.
    Cond flag_test(uint32_t k);
    // The layouts where control meets, by the op that opens the structure.
    uint8_t merge_layout[max_recorded_ops];
    void plan_layouts();
    void open_forward(Open kind);
    void restore_known(Known target);
    void structure_else();
    void structure_then();
    void structure_begin();
    void structure_repeat();
    void structure_back(bool until);
    void do_loop();
    void end_loop(bool plus);
    void exit_definition();
    void label() {
        room_known = false;
        last_call_end = 0;
        anchor_depth();
    }
    // The cells that exist for certain: those pushed, less those popped,
    // since the last point where the depth was last known to be at least
    // 0 (the definition's start, a call, a place where control meets).
    int32_t anchor = 0;
    int32_t proven_depth() const { return (anchor - (s.esi_moved + s.canonical_offset())) / 4; }
    void anchor_depth() { anchor = s.esi_moved + s.canonical_offset(); }
};

Compiler Compiler::snapshot;

// Stores whose test of the address's range continues out of the way
// (Compiler::store): kept apart from the compiler's state, which a loop
// compiled twice takes back.
struct PendingStore {
    Patch from{0, Width::rel32};
    uint32_t fast = 0, cont = 0;
    VirtualStack state;
    Operand target, value;
    uint8_t bytes = 4;
    bool add = false;
};
constexpr uint32_t max_pending = 16;
PendingStore pending[max_pending];
uint32_t pending_count = 0;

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
}

// A call, on the stack as the default code leaves it. The ordinary words
// that the tier's forms compile in line with their checks (>r, r, r>,
// execute, mod, ddup on cells not pushed here, ...) are those forms, which
// keep no register; but the definition's last word stays a call, which `;`
// makes its tail jump as in the default code.
void Compiler::call(uint32_t target) {
    static const uint32_t mod_word = run_time_word("mod");
    if (target == mod_word && s.count >= 2 && proven_depth() >= 2 && loops == 0 && next != count)
        return modulo(target);
    s.flush();
    emitted_code_forgotten();
    bool last = next == count;
    if (last || !inline_ordinary_word(target)) {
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
        else r = s.take_register(busy_of(a), &a);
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

void Compiler::fetch(uint8_t bytes) {
    Operand a = s.pop();
    if (s.count) s.write_through(a);
    Operand cell = a;
    Reg r;
    if (a.kind == Operand::imm) {
        r = s.take_register(0);
        cell = forms::at_address(uint32_t(a.v));
    } else {
        r = into_register(s, a, true, 0);
        cell = at(r, 0);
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
}

void Compiler::emit_pending() {
    for (uint32_t n = 0; n < pending_count; ++n) {
        PendingStore& p = pending[n];
        patch(p.from, code_here_address());
        forms::alu(Alu::cmp, p.target.r,
                   immediate(int32_t(platform::stack_arena_base + platform::stack_arena_size)));
        jcc_back(Cond::ae, p.fast);
        p.state.emit_flush_copy();
        emit_store(p.target, p.value, p.bytes, p.add);
        p.state.emit_reload_copy();
        x86::jmp(p.cont);
    }
    pending_count = 0;
}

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
    s.normalize(st.k);
    restore_known(st.known);
    Patch over = jmp_forward();
    patch(st.jump, code_here_address());
    st.kind = Open::else_;
    st.jump = over;
    st.reachable = reachable;
    reachable = true;
    known = st.known;
    s.set_layout(st.k);
    label();
}

void Compiler::structure_then() {
    Structure& st = open[--open_count];
    s.normalize(st.k);
    restore_known(st.known);
    patch(st.jump, code_here_address());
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
    st.known = known;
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
        case OpKind::literal:
        case OpKind::dup:
        case OpKind::over:
        case OpKind::variable: ++depth; break;
        case OpKind::index:
            if (uint32_t(o.value) >= loops) return false;
            check(1);
            ++depth;
            break;
        case OpKind::ddup: check(2); depth += 2; break;
        case OpKind::tuck: check(1); ++depth; break;
        case OpKind::binary:
        case OpKind::multiply:
        case OpKind::divide:
        case OpKind::compare:
        case OpKind::drop:
        case OpKind::nip: --depth; break;
        case OpKind::ddrop:
        case OpKind::store:
        case OpKind::plus_store: depth -= 2; break;
        case OpKind::negate:
        case OpKind::invert:
        case OpKind::swap:
        case OpKind::rot:
        case OpKind::minus_rot:
        case OpKind::fetch:
        case OpKind::element:
        case OpKind::byte_element: break;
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
        default: return false;
        }
        if (depth < -64) return false;
    }
    return false;
}

// The index stepped in EDX and stored into the frame on every pass, so that
// whatever leaves the loop finds the frame as the run-time words leave it;
// at its end rt_enddo, given an index one below the limit, closes the
// frame. A +loop first makes rt_+enddo's check of its step: where the body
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
    ensure_index();
    if (step == 1) {
        emit_byte(0x42);  // inc edx
    } else {
        forms::alu(Alu::add, edx, immediate(step));
    }
    forms::store(at(ecx, int32_t(layout::index)), in_reg(edx));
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

void Compiler::exit_definition() {
    s.flush();
    exit_list_check_room();
    exit_list_add(jmp_forward().at - sys.CodeBase);
    emit_pending();
    reachable = false;
    last_call_end = 0;
}

void Compiler::op(const Op& o) {
    sync_index();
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

// The layout of each structure's meeting points (VirtualStack::normalize):
// its top cells stay in registers where the depth is known from the
// definition's start through the whole structure (no call, each branch
// and each pass leaving it as deep as it found it), as many as exist there
// for certain (pushed here, or beneath the definition's start where the
// code has already reached them), at most two.
void Compiler::plan_layouts() {
    struct Open {
        uint32_t op;
        int32_t depth;
        int32_t exists;
        bool clean;
        int32_t first_depth;  // else: the depth at the end of the first part
        bool has_else;
    };
    Open stack[64];
    uint32_t open = 0, loops_open = 0;
    int32_t depth = 0, below = 0;  // below: cells beneath the start reached
    auto take = [&](int32_t takes, int32_t pushes) {
        if (takes - depth > below) below = takes - depth;
        depth += pushes - takes;
    };
    // After a call (or an unbalanced structure) the depth is counted again
    // from there: the cells pushed since exist; the structures open across
    // it keep their cells in memory.
    auto unknown = [&] {
        depth = below = 0;
        for (uint32_t n = 0; n < open; ++n) stack[n].clean = false;
    };
    auto opened = [&](uint32_t k) {
        int32_t cap = 2;
        int32_t exists = depth + below;
        stack[open++] = {k, depth, exists < cap ? exists : cap, true, 0, false};
    };
    auto closed = [&](const Open& o, bool balanced) {
        merge_layout[o.op] = uint8_t(o.clean && balanced && o.exists > 0 ? o.exists : 0);
    };
    for (uint32_t k = 0; k < count; ++k) merge_layout[k] = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const Op& o = ops[k];
        switch (o.kind) {
        case OpKind::literal:
        case OpKind::variable:
        case OpKind::index: take(0, 1); break;
        case OpKind::binary:
        case OpKind::multiply:
        case OpKind::compare: take(2, 1); break;
        case OpKind::nip:
            take(1, 1);
            depth -= 1;
            break;
        case OpKind::divide: take(2, 1); break;
        case OpKind::negate:
        case OpKind::invert:
        case OpKind::fetch:
        case OpKind::element:
        case OpKind::byte_element: take(1, 1); break;
        case OpKind::dup: take(1, 2); break;
        // Cells dropped are not read: they count as reached only when read.
        case OpKind::drop: depth -= 1; break;
        case OpKind::swap: take(2, 2); break;
        case OpKind::over: take(2, 3); break;
        case OpKind::ddup: take(2, 4); break;
        case OpKind::ddrop: depth -= 2; break;
        case OpKind::store:
        case OpKind::plus_store: take(2, 0); break;
        case OpKind::rot:
        case OpKind::minus_rot: take(3, 3); break;
        case OpKind::tuck: take(2, 3); break;
        case OpKind::call:
        case OpKind::exit: unknown(); break;
        case OpKind::do_:
            take(2, 0);
            ++loops_open;
            opened(k);
            break;
        case OpKind::begin: opened(k); break;
        case OpKind::if_:
        case OpKind::while_:
            take(1, 0);
            opened(k);
            break;
        case OpKind::else_: {
            Open& st = stack[open - 1];
            st.first_depth = depth;
            st.has_else = true;
            depth = st.depth;
            break;
        }
        case OpKind::then: {
            Open st = stack[--open];
            bool balanced = depth == (st.has_else ? st.first_depth : st.depth) && depth == st.depth;
            closed(st, balanced);
            if (!balanced) unknown();
            break;
        }
        case OpKind::loop:
        case OpKind::plus_loop: {
            if (o.kind == OpKind::plus_loop) take(1, 0);
            Open st = stack[--open];
            --loops_open;
            closed(st, depth == st.depth);
            if (depth != st.depth) unknown();
            break;
        }
        case OpKind::repeat: {
            Open w = stack[--open];
            Open b = stack[--open];
            bool balanced = depth == b.depth;
            closed(b, balanced);
            closed(w, balanced && b.clean);
            depth = w.depth;
            if (!balanced) unknown();
            break;
        }
        case OpKind::until:
        case OpKind::again: {
            if (o.kind == OpKind::until) take(1, 0);
            Open b = stack[--open];
            closed(b, depth == b.depth);
            if (depth != b.depth) unknown();
            break;
        }
        }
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
    bool ends_with_call = last_call_end == code_here_address();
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

}  // namespace

bool compile_whole_definition() {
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
