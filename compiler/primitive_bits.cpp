// n is signed, as the processor's bit-string instructions take it: the
// byte is addr + (n >> 3) with an arithmetic shift, the bit n & 7.
#include "compiler/primitive_bits.h"

#include <cstddef>

#include "compiler/dual_mode.h"
#include "kernel/system_asm.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// bound eax, [DataLow]: DataLow and DataHigh lie side by side and form the
// operand; an address outside is processor exception 5, error 7.
void emit_data_bound_check(SystemAsm& a) {
    static_assert(offsetof(SystemVars, DataHigh) == offsetof(SystemVars, DataLow) + 4);
    a.db(0x62);
    a.db(0x05);
    a.dd(KALVO_SYSVAR_ADDR(DataLow));
}

// EAX = addr (checked), EDX = the byte's offset from it, CL = the bit in the
// byte, of ( n addr ); both cells are still on the stack.
void locate_bit(SystemAsm& a) {
    emit_param_check(a, 2);
    a.mov(eax, dword[a.psp]);
    emit_data_bound_check(a);
    a.mov(ecx, dword[a.psp + 4]);
    a.mov(edx, ecx);
    a.sar(edx, 3);
    a.and_(ecx, 7);
}

enum class Change { set, reset, complement };

void emit_change(SystemAsm& a, Change change) {
    locate_bit(a);
    a.mov(bl, 1);
    a.shl(bl, cl);
    a.add(a.psp, 8);
    switch (change) {
        case Change::set: a.or_(byte[eax + edx], bl); break;
        case Change::reset:
            a.not_(bl);
            a.and_(byte[eax + edx], bl);
            break;
        case Change::complement: a.xor_(byte[eax + edx], bl); break;
    }
    a.ret();
}

}  // namespace

void gen_set_bit(SystemAsm& a) { emit_change(a, Change::set); }
void gen_reset_bit(SystemAsm& a) { emit_change(a, Change::reset); }
void gen_complement_bit(SystemAsm& a) { emit_change(a, Change::complement); }

void gen_get_bit(SystemAsm& a) {
    locate_bit(a);
    a.movzx(eax, byte[eax + edx]);
    a.shr(eax, cl);
    a.and_(eax, 1);
    a.neg(eax);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], eax);
    a.ret();
}

}  // namespace kalvo
