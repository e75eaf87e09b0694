// The divide fault (error 2) strikes before any operand leaves the stack, so
// the report shows them. The operand checks are written into each routine
// (compiler/routine_checks.h).
#include "compiler/primitive_arith_ordinary.h"

#include "compiler/routine_checks.h"
#include "kernel/error_numbers.h"
#include "kernel/system_asm.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// The failure these routines can meet after their checks: a signed
// overflow, error 6.
template <class Body>
void emit_checked(SystemAsm& a, uint32_t cells, Body body) {
    emit_checked_routine(a, cells, err_overflow, body);
}

// EDX:EAX = a, then EAX = a / b, EDX = the remainder, of ( a b ).
void divide_top_two(SystemAsm& a) {
    a.mov(eax, dword[a.psp + 4]);
    a.cdq();
    a.idiv(dword[a.psp]);
}

// EDX:EAX = a * b, then EAX = a*b / c, EDX = the remainder, of ( a b c ).
void scale_top_three(SystemAsm& a) {
    a.mov(eax, dword[a.psp + 8]);
    a.imul(dword[a.psp + 4]);
    a.idiv(dword[a.psp]);
}

// EAX = the quotient on top, EDX = the remainder beneath it; `taken` more
// cells were consumed than the two left.
void leave_remainder_and_quotient(SystemAsm& a, int taken) {
    if (taken) a.add(a.psp, 4 * taken);
    a.mov(dword[a.psp + 4], edx);
    a.mov(dword[a.psp], eax);
    a.ret();
}

}  // namespace

void gen_slash_mod(SystemAsm& a) {
    emit_checked(a, 2, [](SystemAsm& s, Xbyak::Label&) {
        divide_top_two(s);
        leave_remainder_and_quotient(s, 0);
    });
}

void gen_mod(SystemAsm& a) {
    emit_checked(a, 2, [](SystemAsm& s, Xbyak::Label&) {
        divide_top_two(s);
        s.add(s.psp, 4);
        s.mov(dword[s.psp], edx);
        s.ret();
    });
}

void gen_star_slash(SystemAsm& a) {
    emit_checked(a, 3, [](SystemAsm& s, Xbyak::Label&) {
        scale_top_three(s);
        s.add(s.psp, 8);
        s.mov(dword[s.psp], eax);
        s.ret();
    });
}

void gen_star_slash_mod(SystemAsm& a) {
    emit_checked(a, 3, [](SystemAsm& s, Xbyak::Label&) {
        scale_top_three(s);
        leave_remainder_and_quotient(s, 1);
    });
}

// The most negative number has no positive counterpart: it stays.
void gen_abs(SystemAsm& a) {
    emit_checked(a, 1, [](SystemAsm& s, Xbyak::Label&) {
        s.mov(eax, dword[s.psp]);
        s.cdq();
        s.xor_(eax, edx);
        s.sub(eax, edx);
        s.mov(dword[s.psp], eax);
        s.ret();
    });
}

// The processor defines the overflow of a shift for one bit only; the check
// here is the same rule for every count: the shift overflows when shifting
// the result back arithmetically does not give x again (a bit that differs
// from the sign went out, or the sign changed). Only the low 5 bits of n
// count.
void gen_shl(SystemAsm& a) {
    emit_checked(a, 2, [](SystemAsm& s, Xbyak::Label& overflow) {
        s.mov(ecx, dword[s.psp]);
        s.and_(ecx, 31);
        s.mov(edx, dword[s.psp + 4]);
        s.mov(eax, edx);
        s.shl(eax, cl);
        s.mov(ebx, eax);
        s.sar(ebx, cl);
        s.add(s.psp, 4);
        s.mov(dword[s.psp], eax);
        s.cmp(ebx, edx);
        s.jne(overflow, SystemAsm::T_NEAR);
        s.ret();
    });
}

// The processor takes the low 5 bits of CL itself.
void gen_shr(SystemAsm& a) {
    emit_checked(a, 2, [](SystemAsm& s, Xbyak::Label&) {
        s.lodsd();
        s.mov(ecx, eax);
        s.shr(dword[s.psp], cl);
        s.ret();
    });
}

}  // namespace kalvo
