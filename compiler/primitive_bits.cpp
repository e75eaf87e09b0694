// n is signed, as the processor's bit-string instructions take it: the
// byte is addr + (n >> 3) with an arithmetic shift, the bit n & 7.
#include "compiler/primitive_bits.h"

#include "compiler/primitive_memory.h"
#include "compiler/routine_checks.h"
#include "kernel/error_numbers.h"
#include "kernel/system_asm.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// EAX = addr (checked), EDX = the byte's offset from it, CL = the bit in the
// byte, of ( n addr ); both cells are still on the stack. `body` ends with
// its own return.
template <class Body>
void emit_bit_word(SystemAsm& a, Body body) {
    Xbyak::Label underflow;
    emit_entry_check(a, 2, underflow);
    a.mov(eax, dword[a.psp]);
    emit_data_bound(a);
    a.mov(ecx, dword[a.psp + 4]);
    a.mov(edx, ecx);
    a.sar(edx, 3);
    a.and_(ecx, 7);
    body(a);
    emit_raise_at(a, underflow, err_stack_underflow);
}

enum class Change { set, reset, complement };

void emit_change(SystemAsm& a, Change change) {
    emit_bit_word(a, [change](SystemAsm& s) {
        s.mov(bl, 1);
        s.shl(bl, cl);
        s.add(s.psp, 8);
        switch (change) {
            case Change::set: s.or_(byte[eax + edx], bl); break;
            case Change::reset:
                s.not_(bl);
                s.and_(byte[eax + edx], bl);
                break;
            case Change::complement: s.xor_(byte[eax + edx], bl); break;
        }
        s.ret();
    });
}

}  // namespace

void gen_set_bit(SystemAsm& a) { emit_change(a, Change::set); }
void gen_reset_bit(SystemAsm& a) { emit_change(a, Change::reset); }
void gen_complement_bit(SystemAsm& a) { emit_change(a, Change::complement); }

void gen_get_bit(SystemAsm& a) {
    emit_bit_word(a, [](SystemAsm& s) {
        s.movzx(eax, byte[eax + edx]);
        s.shr(eax, cl);
        s.and_(eax, 1);
        s.neg(eax);
        s.add(s.psp, 4);
        s.mov(dword[s.psp], eax);
        s.ret();
    });
}

}  // namespace kalvo
