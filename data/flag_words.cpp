/*
 * Generates the machine code of four flag words from two emitters, one storing a byte and one
 * testing it. Both check for one parameter, then bound the address before touching memory.
 */
#include "data/flag_words.h"

#include "compiler/primitive_memory.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

void emit_store(SystemAsm& a, uint8_t value) {
    a.call_routine(system_routines().stack_params[1]);
    a.lodsd();
    emit_data_bound(a);
    a.mov(byte[eax], value);
    a.ret();
}

void emit_query(SystemAsm& a, bool want_true) {
    a.call_routine(system_routines().stack_params[1]);
    a.mov(eax, dword[a.psp]);
    emit_data_bound(a);
    a.cmp(byte[eax], 0);
    if (want_true) a.setne(al);
    else a.sete(al);
    a.movzx(eax, al);
    // The 0 or 1 from setcc becomes 0 or -1, and overwrites the address in its own stack cell.
    a.neg(eax);
    a.mov(dword[a.psp], eax);
    a.ret();
}

}  // namespace

void gen_true_store(SystemAsm& a) { emit_store(a, 0xFF); }
void gen_false_store(SystemAsm& a) { emit_store(a, 0); }
void gen_true_query(SystemAsm& a) { emit_query(a, true); }
void gen_false_query(SystemAsm& a) { emit_query(a, false); }

}  // namespace kalvo
