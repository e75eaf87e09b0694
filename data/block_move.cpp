// The string instructions need ESI and EDI, the parameter-stack and
// data-directory registers: ESI is saved on the return stack for the copy,
// EDI reloaded from DdirArea afterwards. A count of 0 or less moves nothing.
#include "data/block_move.h"

#include "compiler/primitive_memory.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// bound ebx, [DataLow]: DataLow and DataHigh form the bounds operand.
void emit_data_bound_ebx(SystemAsm& a) {
    a.db(0x62);
    a.db(0x1D);
    a.dd(KALVO_SYSVAR_ADDR(DataLow));
}

// EAX = the first byte, ECX = the count (> 0): the last byte is tested too.
void emit_last_byte_bound(SystemAsm& a) {
    a.lea(ebx, ptr[eax + ecx - 1]);
    emit_data_bound_ebx(a);
}

void emit_bmove(SystemAsm& a, bool checked) {
    Xbyak::Label done, upward, copied;
    a.call_routine(system_routines().stack_params[3]);
    a.mov(eax, dword[a.psp + 8]);  // dest
    a.mov(edx, dword[a.psp + 4]);  // src
    a.mov(ecx, dword[a.psp]);      // n
    if (checked) emit_data_bound(a);
    a.test(ecx, ecx);
    a.jle(done, Xbyak::CodeGenerator::T_NEAR);
    if (checked) emit_last_byte_bound(a);
    a.push(a.psp);
    a.mov(edi, eax);
    a.mov(esi, edx);
    a.cmp(esi, edi);
    a.ja(upward);
    // Source at or below the destination: from the last byte down, the odd
    // bytes at the top first, then whole cells. Each cell is read before it
    // is written and every lower cell lies below what was written, so any
    // overlap copies right.
    a.lea(esi, ptr[esi + ecx - 1]);
    a.lea(edi, ptr[edi + ecx - 1]);
    a.std();
    a.mov(edx, ecx);
    a.and_(ecx, 3);
    a.rep();
    a.movsb();
    a.mov(ecx, edx);
    a.shr(ecx, 2);
    a.sub(esi, 3);
    a.sub(edi, 3);
    a.rep();
    a.movsd();
    a.cld();
    a.jmp(copied);
    // Source above: from the first byte up, whole cells first.
    a.L(upward);
    a.mov(edx, ecx);
    a.shr(ecx, 2);
    a.rep();
    a.movsd();
    a.mov(ecx, edx);
    a.and_(ecx, 3);
    a.rep();
    a.movsb();
    a.L(copied);
    a.pop(a.psp);
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    a.L(done);
    a.add(a.psp, 12);
    a.ret();
}

}  // namespace

void gen_bmove(SystemAsm& a) { emit_bmove(a, true); }
void gen_bmove_unchecked(SystemAsm& a) { emit_bmove(a, false); }

void gen_fill(SystemAsm& a) {
    Xbyak::Label done;
    a.call_routine(system_routines().stack_params[3]);
    a.mov(eax, dword[a.psp + 8]);  // addr
    a.mov(ecx, dword[a.psp + 4]);  // n
    emit_data_bound(a);
    a.test(ecx, ecx);
    a.jle(done);
    emit_last_byte_bound(a);
    a.mov(edi, eax);
    a.mov(eax, dword[a.psp]);  // c
    a.rep();
    a.stosb();
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    a.L(done);
    a.add(a.psp, 12);
    a.ret();
}

}  // namespace kalvo
