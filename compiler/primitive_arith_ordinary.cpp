// The divide fault (error 2) strikes before any operand leaves the stack, so
// the report shows them.
#include "compiler/primitive_arith_ordinary.h"

#include "compiler/dual_mode.h"
#include "kernel/error_numbers.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// EDX:EAX = a, then EAX = a / b, EDX = the remainder, of ( a b ).
void divide_top_two(SystemAsm& a) {
    emit_param_check(a, 2);
    a.mov(ecx, dword[a.psp]);
    a.mov(eax, dword[a.psp + 4]);
    a.cdq();
    a.idiv(ecx);
}

// EDX:EAX = a * b, then EAX = a*b / c, EDX = the remainder, of ( a b c ).
void scale_top_three(SystemAsm& a) {
    emit_param_check(a, 3);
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
    divide_top_two(a);
    leave_remainder_and_quotient(a, 0);
}

void gen_mod(SystemAsm& a) {
    divide_top_two(a);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], edx);
    a.ret();
}

void gen_star_slash(SystemAsm& a) {
    scale_top_three(a);
    a.add(a.psp, 8);
    a.mov(dword[a.psp], eax);
    a.ret();
}

void gen_star_slash_mod(SystemAsm& a) {
    scale_top_three(a);
    leave_remainder_and_quotient(a, 1);
}

// The most negative number has no positive counterpart: it stays.
void gen_abs(SystemAsm& a) {
    emit_param_check(a, 1);
    a.mov(eax, dword[a.psp]);
    a.cdq();
    a.xor_(eax, edx);
    a.sub(eax, edx);
    a.mov(dword[a.psp], eax);
    a.ret();
}

// The processor defines the overflow of a shift for one bit only; the check
// here is the same rule for every count: the shift overflows when shifting
// the result back arithmetically does not give x again (a bit that differs
// from the sign went out, or the sign changed). Only the low 5 bits of n
// count.
void gen_shl(SystemAsm& a) {
    Xbyak::Label overflow;
    emit_param_check(a, 2);
    a.mov(ecx, dword[a.psp]);
    a.and_(ecx, 31);
    a.mov(edx, dword[a.psp + 4]);
    a.mov(eax, edx);
    a.shl(eax, cl);
    a.mov(ebx, eax);
    a.sar(ebx, cl);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], eax);
    a.cmp(ebx, edx);
    a.jne(overflow);
    a.ret();
    a.L(overflow);
    a.mov(eax, int(err_overflow));
    a.jmp_routine(system_routines().raise_error);
}

// The processor takes the low 5 bits of CL itself.
void gen_shr(SystemAsm& a) {
    emit_param_check(a, 2);
    a.lodsd();
    a.mov(ecx, eax);
    a.shr(dword[a.psp], cl);
    a.ret();
}

}  // namespace kalvo
