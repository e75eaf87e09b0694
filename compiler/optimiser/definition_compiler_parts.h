// The compiler of whole definitions (definition_compiler.cpp and the
// definition_*.cpp files beside it): its state while it makes a
// definition's code again from the record (definition_record.h), shared by
// the files that hold its parts. Nothing outside them includes it.
#pragma once
#include <cstdint>

#include "compiler/asm/branches.h"
#include "compiler/loop_frames.h"
#include "compiler/optimiser/definition_record.h"
#include "compiler/optimiser/virtual_stack.h"

namespace kalvo::optimiser::whole {

using namespace x86;
using forms::at;
using forms::immediate;
using forms::in_reg;
namespace layout = thread_control_layout;

inline Cond inverse(Cond c) { return Cond(uint8_t(c) ^ 1); }

// The condition with its operands exchanged (a < b is b > a).
inline Cond exchanged(Cond c) {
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

inline bool holds(Cond c, int32_t a, int32_t b) {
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

inline int32_t fold(Alu op, int32_t a, int32_t b) {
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

using forms::is_memory;
inline bool at_esi(const Operand& a) { return a.kind == Operand::mem && a.r == psp; }

// What a straight-line op does to the stack: the cells it takes, the cells
// it pushes, and how many of those it takes it reads (drop reads none).
struct StackEffect {
    int32_t takes = 0, pushes = 0, reads = 0;
};

// False for the ops whose effect is not a fixed one: calls, control, exit.
inline bool stack_effect(OpKind k, StackEffect& e) {
    switch (k) {
    case OpKind::literal:
    case OpKind::variable:
    case OpKind::index: e = {0, 1, 0}; return true;
    case OpKind::binary:
    case OpKind::multiply:
    case OpKind::divide:
    case OpKind::compare: e = {2, 1, 2}; return true;
    case OpKind::negate:
    case OpKind::invert:
    case OpKind::fetch:
    case OpKind::element:
    case OpKind::byte_element: e = {1, 1, 1}; return true;
    case OpKind::dup: e = {1, 2, 1}; return true;
    case OpKind::drop: e = {1, 0, 0}; return true;
    case OpKind::swap: e = {2, 2, 2}; return true;
    case OpKind::over: e = {2, 3, 2}; return true;
    case OpKind::nip: e = {2, 1, 1}; return true;
    case OpKind::ddup: e = {2, 4, 2}; return true;
    case OpKind::ddrop: e = {2, 0, 0}; return true;
    case OpKind::store:
    case OpKind::plus_store: e = {2, 0, 2}; return true;
    case OpKind::rot:
    case OpKind::minus_rot: e = {3, 3, 3}; return true;
    case OpKind::tuck: e = {2, 3, 2}; return true;
    default: return false;
    }
}

// What ECX and EDX hold where control meets.
struct Known {
    bool frame = false, index = false;
};

enum class Open : uint8_t { do_, if_, else_, begin, while_ };

struct Structure {
    Open kind;
    uint32_t at = 0;       // do: after rt_do's call; begin: its start; do: body in `body`
    uint32_t body = 0;
    Patch jump{0, Width::rel32};  // if, else, while: the forward jump
    Patch skip{0, Width::rel32};  // else: the if's jump to the else part
    Known known;           // if, while: at the jump; else: at the end of the first part
    uint32_t k = 0;        // the layout where its branches meet (VirtualStack::normalize)
    bool reachable = true; // else: whether the first part's end is reached
    // do: a body compiled twice, without its room checks after one check
    // of the room for them all before the loop, and with them where that
    // fails (the second copy, reached by `checked`); `join` after both.
    bool twice = false, first_copy = false;
    Patch checked{0, Width::rel32};
    Patch join{0, Width::rel32};
    uint32_t reads = 0;    // do: Compiler::index_reads at the body's start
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
    // Counts the places that may read the innermost index from its frame
    // (a load of EDX from it, a call, an exit): a loop whose body has none
    // keeps its index in EDX alone between passes.
    uint32_t index_reads = 0;
    bool returns = false;  // an exit made its own return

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
        s.edx_value = false;  // what ECX and EDX hold is set anew here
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

// Stores and fetches whose test of the address's range continues out of
// the way (Compiler::store, Compiler::fetch): kept apart from the compiler's state, which a loop
// compiled twice takes back.
struct PendingStore {
    Patch from{0, Width::rel32};
    uint32_t fast = 0, cont = 0;
    VirtualStack state;
    Operand target, value;
    uint8_t bytes = 4;
    bool add = false;
    bool fetch = false;  // a fetch: the cells written, then back to it
    Reg scratch = eax;
    bool park = false;   // no scratch free: a register parked meanwhile
};
constexpr uint32_t max_pending = 16;
extern PendingStore pending[max_pending];
extern uint32_t pending_count;

}  // namespace kalvo::optimiser::whole
