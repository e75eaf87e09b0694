// The ordinary stack words. The index words (drops pick roll -roll) count
// their cells from 1 at the top and compare n with the depth as unsigned
// numbers: the stack must hold more than n cells, n included, so a negative
// n is always error 97.
#include "compiler/primitive_stack_ordinary.h"

#include "compiler/dual_mode.h"
#include "kernel/error_numbers.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

void push_and_check(SystemAsm& a, const Xbyak::Reg32& r) {
    a.push_param(r);
    a.call_routine(system_routines().stack_overflow);
}

// r = the running thread's parameter-stack depth in cells.
void emit_depth(SystemAsm& a, const Xbyak::Reg32& r) {
    a.mov(r, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(r, dword[r * 4 + KALVO_SYSVAR_ADDR(ParamStackTop)]);
    a.sub(r, a.psp);
    a.shr(r, 2);
}

// EAX = n, the top cell, once the stack holds more than n cells; otherwise
// a jump to `underflow`.
void emit_index(SystemAsm& a, Xbyak::Label& underflow) {
    emit_param_check(a, 1);
    emit_depth(a, ecx);
    a.mov(eax, dword[a.psp]);
    a.cmp(eax, ecx);
    a.jae(underflow, SystemAsm::T_NEAR);
}

// Raised from the word itself: the report's calls start at its caller.
void emit_underflow(SystemAsm& a, Xbyak::Label& underflow) {
    a.L(underflow);
    a.mov(eax, int(err_stack_underflow));
    a.jmp_routine(system_routines().raise_error);
}

// EAX = a, EDX = b, ECX = c of ( a b c ).
void load_three(SystemAsm& a) {
    emit_param_check(a, 3);
    a.mov(eax, dword[a.psp + 8]);
    a.mov(edx, dword[a.psp + 4]);
    a.mov(ecx, dword[a.psp]);
}

// roll and -roll: n taken off, then for n of 2 or more the cells of places
// 1 to n turned by one place, with EDX at place n and ECX a spare register.
template <class Turn>
void emit_rotation(SystemAsm& a, Turn turn) {
    Xbyak::Label underflow, done;
    emit_index(a, underflow);
    a.add(a.psp, 4);
    a.cmp(eax, 2);
    a.jb(done);
    a.lea(edx, dword[a.psp + eax * 4 - 4]);
    turn(a);
    a.L(done);
    a.ret();
    emit_underflow(a, underflow);
}

}  // namespace

// One push at a time, each checked: the first push that reaches the
// sixteenth cell fails before anything lands below the stack's block.
void gen_ddup(SystemAsm& a) {
    emit_param_check(a, 2);
    a.mov(eax, dword[a.psp + 4]);
    a.mov(edx, dword[a.psp]);
    push_and_check(a, eax);
    push_and_check(a, edx);
    a.ret();
}

void gen_dswap(SystemAsm& a) {
    emit_param_check(a, 4);
    for (int pair = 0; pair < 2; ++pair) {
        a.mov(eax, dword[a.psp + 4 * pair]);
        a.mov(edx, dword[a.psp + 4 * pair + 8]);
        a.mov(dword[a.psp + 4 * pair], edx);
        a.mov(dword[a.psp + 4 * pair + 8], eax);
    }
    a.ret();
}

void gen_tuck(SystemAsm& a) {
    emit_param_check(a, 2);
    a.mov(eax, dword[a.psp]);
    a.mov(edx, dword[a.psp + 4]);
    a.mov(dword[a.psp + 4], eax);
    a.mov(dword[a.psp], edx);
    push_and_check(a, eax);
    a.ret();
}

void gen_rot(SystemAsm& a) {
    load_three(a);
    a.mov(dword[a.psp + 8], edx);
    a.mov(dword[a.psp + 4], ecx);
    a.mov(dword[a.psp], eax);
    a.ret();
}

void gen_minus_rot(SystemAsm& a) {
    load_three(a);
    a.mov(dword[a.psp + 8], ecx);
    a.mov(dword[a.psp + 4], eax);
    a.mov(dword[a.psp], edx);
    a.ret();
}

void gen_drops(SystemAsm& a) {
    Xbyak::Label underflow;
    emit_index(a, underflow);
    a.lea(a.psp, dword[a.psp + eax * 4 + 4]);
    a.ret();
    emit_underflow(a, underflow);
}

// n = 0 copies the cell that held n: 0 stays.
void gen_pick(SystemAsm& a) {
    Xbyak::Label underflow;
    emit_index(a, underflow);
    a.mov(eax, dword[a.psp + eax * 4]);
    a.mov(dword[a.psp], eax);
    a.ret();
    emit_underflow(a, underflow);
}

// Every n follows the one rule: the n-th cell comes to the top and those
// above it move one place deeper. For 0 and 1 nothing moves; 2 exchanges
// the top two.
void gen_roll(SystemAsm& a) {
    emit_rotation(a, [](SystemAsm& s) {
        Xbyak::Label shift;
        s.mov(ecx, dword[edx]);
        s.L(shift);
        s.mov(ebx, dword[edx - 4]);
        s.mov(dword[edx], ebx);
        s.sub(edx, 4);
        s.cmp(edx, s.psp);
        s.ja(shift);
        s.mov(dword[s.psp], ecx);
    });
}

// The inverse of roll: the top cell goes down to place n and those above
// that place move one place up.
void gen_minus_roll(SystemAsm& a) {
    emit_rotation(a, [](SystemAsm& s) {
        Xbyak::Label shift;
        s.mov(ecx, dword[s.psp]);
        s.mov(ebx, s.psp);
        s.L(shift);
        s.mov(eax, dword[ebx + 4]);
        s.mov(dword[ebx], eax);
        s.add(ebx, 4);
        s.cmp(ebx, edx);
        s.jb(shift);
        s.mov(dword[edx], ecx);
    });
}

void gen_depth(SystemAsm& a) {
    emit_depth(a, eax);
    push_and_check(a, eax);
    a.ret();
}

}  // namespace kalvo
