// The second-stack words. The running thread's second-stack pointer and top
// are in the system tables indexed by ActiveThreadNo; the stack grows down
// and is empty when the pointer equals the top. While a word works, ECX
// holds the thread number and EDX the pointer.
#include "compiler/primitive_second_stack.h"

#include "compiler/dual_mode.h"
#include "kernel/error_numbers.h"
#include "kernel/machine.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

Xbyak::Address pointer_slot() { return dword[ecx * 4 + KALVO_SYSVAR_ADDR(SecondStackPtr)]; }
Xbyak::Address top_slot() { return dword[ecx * 4 + KALVO_SYSVAR_ADDR(SecondStackTop)]; }

void emit_raise(SystemAsm& a, int error) {
    a.mov(eax, error);
    a.jmp_routine(system_routines().raise_error);
}

// The second-stack check, called with the cell count k in the byte after
// the call; it returns past that byte. It keeps every register. When it
// fails it drops its saved registers and its return address, so the report
// starts at the r-word's caller.
void emit_check(SystemAsm& a) {
    Xbyak::Label underflow;
    a.push(eax);
    a.push(ecx);
    a.mov(ecx, dword[a.rsp + 8]);
    a.movzx(eax, byte[ecx]);
    a.inc(dword[a.rsp + 8]);
    a.shl(eax, 2);
    a.neg(eax);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.add(eax, top_slot());
    // Pointer above top - 4k: fewer than k cells.
    a.cmp(pointer_slot(), eax);
    a.ja(underflow);
    a.pop(ecx);
    a.pop(eax);
    a.ret();
    a.L(underflow);
    a.add(a.rsp, 12);
    emit_raise(a, err_second_underflow);
}

// One check serves every r-word: the first one that the generation of the
// image reaches lays it down after its own code, and the others call it
// there. The image is generated afresh at each start, so a check from an
// earlier generation lies at or beyond the point this one has reached.
uint32_t check_routine = 0;

bool check_laid_down(const SystemAsm& a) {
    return check_routine >= system_image_address() && check_routine < a.here();
}

// ECX = the thread, EDX = its second-stack pointer.
void load_pointer(SystemAsm& a) {
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(edx, pointer_slot());
}

void store_pointer(SystemAsm& a) { a.mov(pointer_slot(), edx); }

// Before a push: error 100 when the 8 cells are all taken (the pointer at
// or below top - 32), so nothing is written below the stack.
void check_room(SystemAsm& a, Xbyak::Label& full) {
    a.mov(eax, top_slot());
    a.sub(eax, int(second_stack_size));
    a.cmp(edx, eax);
    a.jbe(full, SystemAsm::T_NEAR);
}

// An r-word that takes `cells` cells of the second stack: the check with
// its byte, then the body, which ends with its own return.
template <class Body>
void emit_r_word(SystemAsm& a, uint8_t cells, Body body) {
    Xbyak::Label own_check;
    bool lay_down = !check_laid_down(a);
    if (lay_down) a.call(own_check);
    else a.call_routine(check_routine);
    a.db(cells);
    body(a);
    if (!lay_down) return;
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
        s.L(full);
        emit_raise(s, err_second_overflow);
    });
}

// The top of the second stack pushed onto the parameter stack, then
// popped from the second stack when `pop` is set: r>, r.
void emit_to_parameters(SystemAsm& a, bool pop) {
    emit_r_word(a, 1, [pop](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx]);
        if (pop) s.add(pointer_slot(), 4);
        s.push_param(eax);
        s.call_routine(system_routines().stack_overflow);
        s.ret();
    });
}

}  // namespace

void gen_to_r(SystemAsm& a) {
    Xbyak::Label full;
    emit_param_check(a, 1);
    load_pointer(a);
    check_room(a, full);
    a.lodsd();
    a.sub(edx, 4);
    a.mov(dword[edx], eax);
    store_pointer(a);
    a.ret();
    a.L(full);
    emit_raise(a, err_second_overflow);
}

void gen_r_from(SystemAsm& a) { emit_to_parameters(a, true); }
void gen_r_fetch(SystemAsm& a) { emit_to_parameters(a, false); }

void gen_rdup(SystemAsm& a) { emit_copy_push(a, 0); }
void gen_rover(SystemAsm& a) { emit_copy_push(a, 1); }
void gen_rabove(SystemAsm& a) { emit_copy_push(a, 2); }

void gen_rdrop(SystemAsm& a) {
    emit_r_word(a, 1, [](SystemAsm& s) {
        s.mov(ecx, s.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
        s.add(pointer_slot(), 4);
        s.ret();
    });
}

void gen_rswap(SystemAsm& a) {
    emit_r_word(a, 2, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx]);
        s.mov(ebx, dword[edx + 4]);
        s.mov(dword[edx], ebx);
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
        s.mov(ebx, dword[edx + 4]);
        s.add(edx, 4);
        s.mov(dword[edx], eax);
        s.mov(dword[edx + 4], ebx);
        store_pointer(s);
        s.ret();
    });
}

// R( a b c ), c on top at [EDX].
void gen_rrot(SystemAsm& a) {
    emit_r_word(a, 3, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx + 8]);
        s.mov(ebx, dword[edx + 4]);
        s.mov(dword[edx + 8], ebx);
        s.mov(ebx, dword[edx]);
        s.mov(dword[edx + 4], ebx);
        s.mov(dword[edx], eax);
        s.ret();
    });
}

void gen_r_minus_rot(SystemAsm& a) {
    emit_r_word(a, 3, [](SystemAsm& s) {
        load_pointer(s);
        s.mov(eax, dword[edx]);
        s.mov(ebx, dword[edx + 4]);
        s.mov(dword[edx], ebx);
        s.mov(ebx, dword[edx + 8]);
        s.mov(dword[edx + 4], ebx);
        s.mov(dword[edx + 8], eax);
        s.ret();
    });
}

}  // namespace kalvo
