// The second-stack words. The running thread's second-stack pointer and top
// are in the system tables indexed by ActiveThreadNo; the stack grows down
// and is empty when the pointer equals the top. While a word works, EBX
// holds the thread number and EDX the pointer; the words that take or give
// parameter-stack cells check them in the routine (compiler/routine_checks.h).
#include "compiler/primitive_second_stack.h"

#include <cassert>

#include "compiler/routine_checks.h"
#include "kernel/error_numbers.h"
#include "kernel/machine.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

Xbyak::Address pointer_slot(const Xbyak::Reg32& thread) {
    return dword[thread * 4 + KALVO_SYSVAR_ADDR(SecondStackPtr)];
}
Xbyak::Address top_slot(const Xbyak::Reg32& thread) { return dword[thread * 4 + KALVO_SYSVAR_ADDR(SecondStackTop)]; }

// The second-stack check, called with the cell count k in the byte after
// the call. It keeps every register but the flags. When it fails it drops
// its saved registers and its return address, so the report starts at the
// r-word's caller.
//
// It returns with a plain ret, to the byte k itself: k and the byte after it
// (C9) decode as add cl,cl or add ecx,ecx (opcodes 00 to 03 with ModRM C9),
// which only changes ECX, dead at that point in every r-word. Returning past
// the byte instead would be a return the processor did not predict, and
// would double the cost of an r-word in a loop.
void emit_check(SystemAsm& a) {
    Xbyak::Label underflow;
    a.push(eax);
    a.push(ecx);
    a.mov(ecx, dword[a.rsp + 8]);
    a.movzx(ecx, byte[ecx]);
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.shl(ecx, 2);
    a.add(ecx, pointer_slot(eax));
    // Pointer + 4k above the top: fewer than k cells. The pops keep the
    // flags of the compare.
    a.cmp(ecx, top_slot(eax));
    a.pop(ecx);
    a.pop(eax);
    a.ja(underflow);
    a.ret();
    a.L(underflow);
    a.add(a.rsp, 4);
    a.mov(eax, int(err_second_underflow));
    a.jmp_routine(system_routines().raise_error);
}

// One check serves every r-word: the first one that the generation of the
// image reaches lays it down after its own code, and the others call it
// there. The image is generated afresh at each start, so a check from an
// earlier generation lies at or beyond the point this one has reached.
uint32_t check_routine = 0;

bool check_laid_down(const SystemAsm& a) {
    return check_routine >= system_image_address() && check_routine < a.here();
}

// EBX = the thread, EDX = its second-stack pointer.
void load_pointer(SystemAsm& a) {
    a.mov(ebx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(edx, pointer_slot(ebx));
}

void store_pointer(SystemAsm& a) { a.mov(pointer_slot(ebx), edx); }

// Before a push: error 100 when the 8 cells are all taken (the pointer at
// or below top - 32), so nothing is written below the stack.
void check_room(SystemAsm& a, Xbyak::Label& full) {
    a.mov(eax, top_slot(ebx));
    a.sub(eax, int(second_stack_size));
    a.cmp(edx, eax);
    a.jbe(full, SystemAsm::T_NEAR);
}

// The byte after k: the ModRM of add with ECX (CL) as both operands.
constexpr uint8_t check_count_modrm = 0xC9;
constexpr uint8_t check_count_max = 3;  // opcodes 00..03 are the add forms

// An r-word that takes `cells` cells of the second stack: the check with
// its byte, then the body, which ends with its own return.
template <class Body>
void emit_r_word(SystemAsm& a, uint8_t cells, Body body) {
    assert(cells <= check_count_max);
    Xbyak::Label own_check;
    bool lay_down = !check_laid_down(a);
    if (lay_down) a.call(own_check);
    else a.call_routine(check_routine);
    a.db(cells);
    a.db(check_count_modrm);
    body(a);
    if (!lay_down) return;
    // Every r-word calls it: a cache line of its own.
    a.align(64);
    a.L(own_check);
    check_routine = a.here();
    emit_check(a);
}

// Pushes onto the second stack a copy of its cell `depth` places below the
// top: rdup, rover, rabove.
void emit_copy_push(SystemAsm& a, int depth) {
    emit_r_word(a, uint8_t(depth + 1), [depth](SystemAsm& s) {
        Xbyak::Label full;
        load_pointer(s);
        check_room(s, full);
        s.mov(eax, dword[edx + 4 * depth]);
        s.sub(edx, 4);
        s.mov(dword[edx], eax);
        store_pointer(s);
        s.ret();
        emit_raise_at(s, full, err_second_overflow);
    });
}

// The top of the second stack pushed onto the parameter stack, then
// popped from the second stack when `pop` is set: r>, r.
void emit_to_parameters(SystemAsm& a, bool pop) {
    emit_r_word(a, 1, [pop](SystemAsm& s) {
        Xbyak::Label overflow;
        emit_entry_check(s, 0, overflow);
        load_pointer(s);
        s.mov(eax, dword[edx]);
        if (pop) s.add(pointer_slot(ebx), 4);
        s.push_param(eax);
        emit_exit_check(s, 1, overflow);
        s.ret();
        emit_raise_at(s, overflow, err_stack_overflow);
    });
}

}  // namespace

void gen_to_r(SystemAsm& a) {
    Xbyak::Label underflow, full;
    emit_entry_check(a, 1, underflow);
    load_pointer(a);
    check_room(a, full);
    a.lodsd();
    a.sub(edx, 4);
    a.mov(dword[edx], eax);
    store_pointer(a);
    a.ret();
    emit_raise_at(a, underflow, err_stack_underflow);
    emit_raise_at(a, full, err_second_overflow);
}

void gen_r_from(SystemAsm& a) { emit_to_parameters(a, true); }
void gen_r_fetch(SystemAsm& a) { emit_to_parameters(a, false); }

void gen_rdup(SystemAsm& a) { emit_copy_push(a, 0); }
void gen_rover(SystemAsm& a) { emit_copy_push(a, 1); }
void gen_rabove(SystemAsm& a) { emit_copy_push(a, 2); }

void gen_rdrop(SystemAsm& a) {
    emit_r_word(a, 1, [](SystemAsm& s) {
        s.mov(ebx, s.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
        s.add(pointer_slot(ebx), 4);
        s.ret();
    });
}

void gen_rswap(SystemAsm& a) {
    emit_r_word(a, 2, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx]);
        s.mov(ecx, dword[edx + 4]);
        s.mov(dword[edx], ecx);
        s.mov(dword[edx + 4], eax);
        s.ret();
    });
}

void gen_runder(SystemAsm& a) {
    emit_r_word(a, 2, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx]);
        s.add(edx, 4);
        s.mov(dword[edx], eax);
        store_pointer(s);
        s.ret();
    });
}

void gen_rbelow(SystemAsm& a) {
    emit_r_word(a, 3, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx]);
        s.mov(ecx, dword[edx + 4]);
        s.add(edx, 4);
        s.mov(dword[edx], eax);
        s.mov(dword[edx + 4], ecx);
        store_pointer(s);
        s.ret();
    });
}

// R( a b c ), c on top at [EDX].
void gen_rrot(SystemAsm& a) {
    emit_r_word(a, 3, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx + 8]);
        s.mov(ecx, dword[edx + 4]);
        s.mov(dword[edx + 8], ecx);
        s.mov(ecx, dword[edx]);
        s.mov(dword[edx + 4], ecx);
        s.mov(dword[edx], eax);
        s.ret();
    });
}

void gen_r_minus_rot(SystemAsm& a) {
    emit_r_word(a, 3, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx]);
        s.mov(ecx, dword[edx + 4]);
        s.mov(dword[edx], ecx);
        s.mov(ecx, dword[edx + 8]);
        s.mov(dword[edx + 4], ecx);
        s.mov(dword[edx + 8], eax);
        s.ret();
    });
}

}  // namespace kalvo
