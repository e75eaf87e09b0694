// The ordinary stack words. Their checks are written into each routine
// (compiler/routine_checks.h): ECX holds the depth in bytes found on entry.
// The index words (drops pick roll -roll) count their cells from 1 at the
// top and compare n with the depth as unsigned numbers: the stack must hold
// more than n cells, n included, so a negative n is always error 97.
#include "compiler/primitive_stack_ordinary.h"

#include "compiler/routine_checks.h"
#include "kernel/error_numbers.h"
#include "kernel/machine.h"
#include "kernel/system_asm.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// The failure these routines can meet after their checks: the sixteenth
// cell, error 98.
template <class Body>
void emit_checked(SystemAsm& a, uint32_t cells, Body body) {
    emit_checked_routine(a, cells, err_stack_overflow, body);
}

// An index word: EAX = n, once the stack holds more than n cells.
template <class Body>
void emit_indexed(SystemAsm& a, Body body) {
    Xbyak::Label underflow;
    emit_entry_check(a, 1, underflow);
    a.mov(eax, dword[a.psp]);
    a.shr(ecx, 2);
    a.cmp(eax, ecx);
    a.jae(underflow, SystemAsm::T_NEAR);
    body(a);
    emit_raise_at(a, underflow, err_stack_underflow);
}

// roll and -roll: n taken off, then for n of 2 or more the cells of places
// 1 to n turned by one place, with EDX at place n.
template <class Turn>
void emit_rotation(SystemAsm& a, Turn turn) {
    emit_indexed(a, [&](SystemAsm& s) {
        Xbyak::Label done;
        s.add(s.psp, 4);
        s.cmp(eax, 2);
        s.jb(done);
        s.lea(edx, dword[s.psp + eax * 4 - 4]);
        turn(s);
        s.L(done);
        s.ret();
    });
}

// EAX = a, EDX = b, EBX = c of ( a b c ).
void load_three(SystemAsm& a) {
    a.mov(eax, dword[a.psp + 8]);
    a.mov(edx, dword[a.psp + 4]);
    a.mov(ebx, dword[a.psp]);
}

}  // namespace

// Far from the stack's end both cells go at once. Near it they go one at a
// time, and the push that reaches the sixteenth cell is the last: nothing
// lands below the stack's block.
void gen_ddup(SystemAsm& a) {
    emit_checked(a, 2, [](SystemAsm& s, Xbyak::Label& overflow) {
        Xbyak::Label near_end;
        s.mov(eax, dword[s.psp + 4]);
        s.mov(edx, dword[s.psp]);
        s.cmp(ecx, int(param_stack_size - 2 * cell_size));
        s.jge(near_end);
        s.sub(s.psp, 8);
        s.mov(dword[s.psp + 4], eax);
        s.mov(dword[s.psp], edx);
        s.ret();
        s.L(near_end);
        s.push_param(eax);
        emit_exit_check(s, 1, overflow);
        s.push_param(edx);
        s.jmp(overflow, SystemAsm::T_NEAR);
    });
}

void gen_dswap(SystemAsm& a) {
    emit_checked(a, 4, [](SystemAsm& s, Xbyak::Label&) {
        for (int pair = 0; pair < 2; ++pair) {
            s.mov(eax, dword[s.psp + 4 * pair]);
            s.mov(edx, dword[s.psp + 4 * pair + 8]);
            s.mov(dword[s.psp + 4 * pair], edx);
            s.mov(dword[s.psp + 4 * pair + 8], eax);
        }
        s.ret();
    });
}

void gen_tuck(SystemAsm& a) {
    emit_checked(a, 2, [](SystemAsm& s, Xbyak::Label& overflow) {
        s.mov(eax, dword[s.psp]);
        s.mov(edx, dword[s.psp + 4]);
        s.mov(dword[s.psp + 4], eax);
        s.mov(dword[s.psp], edx);
        s.push_param(eax);
        emit_exit_check(s, 1, overflow);
        s.ret();
    });
}

void gen_rot(SystemAsm& a) {
    emit_checked(a, 3, [](SystemAsm& s, Xbyak::Label&) {
        load_three(s);
        s.mov(dword[s.psp + 8], edx);
        s.mov(dword[s.psp + 4], ebx);
        s.mov(dword[s.psp], eax);
        s.ret();
    });
}

void gen_minus_rot(SystemAsm& a) {
    emit_checked(a, 3, [](SystemAsm& s, Xbyak::Label&) {
        load_three(s);
        s.mov(dword[s.psp + 8], ebx);
        s.mov(dword[s.psp + 4], eax);
        s.mov(dword[s.psp], edx);
        s.ret();
    });
}

void gen_drops(SystemAsm& a) {
    emit_indexed(a, [](SystemAsm& s) {
        s.lea(s.psp, dword[s.psp + eax * 4 + 4]);
        s.ret();
    });
}

// n = 0 copies the cell that held n: 0 stays.
void gen_pick(SystemAsm& a) {
    emit_indexed(a, [](SystemAsm& s) {
        s.mov(eax, dword[s.psp + eax * 4]);
        s.mov(dword[s.psp], eax);
        s.ret();
    });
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
    emit_checked(a, 0, [](SystemAsm& s, Xbyak::Label& overflow) {
        s.mov(eax, ecx);
        s.shr(eax, 2);
        s.push_param(eax);
        emit_exit_check(s, 1, overflow);
        s.ret();
    });
}

}  // namespace kalvo
