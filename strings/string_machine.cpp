#include "strings/string_machine.h"

#include "kernel/error_numbers.h"
#include "kernel/string_check.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "strings/string_store.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

constexpr int scratch_string_size = 272;  // header and 256 bytes

// The load address of the check routine, which ?String's code carries;
// the words after it in the table call it.
uint32_t check_routine = 0;

// A failing check discards its own return address, so that the error is
// reported as the calling word's.
void emit_check_failure(SystemAsm& a, Xbyak::Label& at, int error) {
    a.L(at);
    a.add(a.rsp, 4);
    a.mov(eax, error);
    a.jmp_routine(system_routines().raise_error);
}

// EAX = a body. Clobbers ECX and EDX.
void emit_check_routine(SystemAsm& a) {
    Xbyak::Label scratch, own, bad_address, header, sound, bad_header;
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(StringLow)));
    a.add(ecx, 16);
    a.cmp(eax, ecx);
    a.jb(scratch);
    a.cmp(eax, a.var(KALVO_SYSVAR_ADDR(StringHigh)));
    a.jb(header);
    a.L(scratch);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ScratchString)));
    a.add(ecx, 16);
    a.cmp(eax, ecx);
    a.jb(own);
    a.add(ecx, scratch_string_size - 16);
    a.cmp(eax, ecx);
    a.jb(header);
    a.L(own);
    a.cmp(eax, own_strings_low());
    a.jb(bad_address);
    a.cmp(eax, own_strings_high());
    a.jb(header);
    emit_check_failure(a, bad_address, err_memory);
    a.L(header);
    a.mov(ecx, dword[eax - 16]);
    a.cmp(ecx, string_length_limit);
    a.ja(bad_header);
    a.mov(edx, dword[eax - 12]);
    a.cmp(edx, string_length_limit);
    a.ja(bad_header);
    a.cmp(ecx, edx);
    a.ja(bad_header);
    // The owner: -1, or a non-zero record offset (a multiple of 16 whose top
    // 8 bits are 0) below DdirUsed.
    a.mov(ecx, dword[eax - 8]);
    a.cmp(ecx, -1);
    a.je(sound);
    a.test(ecx, 0xFF00000F);
    a.jnz(bad_header);
    a.test(ecx, ecx);
    a.jz(bad_header);
    a.cmp(ecx, a.var(KALVO_SYSVAR_ADDR(DdirUsed)));
    a.jae(bad_header);
    a.L(sound);
    a.ret();
    emit_check_failure(a, bad_header, err_not_a_string);
}

// The parameter check of n cells, then the top cell in EAX, tested.
void emit_checked_top(SystemAsm& a, int cells) {
    a.call_routine(system_routines().stack_params[cells]);
    a.mov(eax, dword[a.psp]);
    a.call_routine(check_routine);
}

void emit_step_test(SystemAsm& a, bool fixed) {
    Xbyak::Label wrong;
    emit_checked_top(a, 1);
    a.cmp(word[eax - 4], 0);
    if (fixed) a.jne(wrong); else a.je(wrong);
    a.ret();
    a.L(wrong);
    a.mov(eax, fixed ? int(err_not_fixed_string) : int(err_not_dynamic_string));
    a.jmp_routine(system_routines().raise_error);
}

void emit_header_field(SystemAsm& a, int offset) {
    emit_checked_top(a, 1);
    a.mov(eax, dword[eax + offset]);
    a.mov(dword[a.psp], eax);
    a.ret();
}

}  // namespace

void gen_string_query(SystemAsm& a) {
    Xbyak::Label routine;
    a.call_routine(system_routines().stack_params[1]);
    a.mov(eax, dword[a.psp]);
    a.call(routine);
    a.ret();
    a.align(4);
    a.L(routine);
    check_routine = a.here();
    emit_check_routine(a);
}

void gen_fixed_string_query(SystemAsm& a) { emit_step_test(a, true); }
void gen_dynamic_string_query(SystemAsm& a) { emit_step_test(a, false); }
void gen_string_length(SystemAsm& a) { emit_header_field(a, -16); }
void gen_string_max_length(SystemAsm& a) { emit_header_field(a, -12); }

// Equal lengths, then the bytes of s1 through its NUL equal those of s2.
void gen_string_equal(SystemAsm& a) {
    Xbyak::Label next, equal, differ;
    emit_checked_top(a, 2);
    a.mov(ebx, dword[a.psp + 4]);
    a.mov(ecx, dword[ebx - 16]);
    a.cmp(ecx, dword[eax - 16]);
    a.jne(differ);
    a.L(next);
    a.mov(cl, byte[ebx]);
    a.cmp(cl, byte[eax]);
    a.jne(differ);
    a.inc(eax);
    a.inc(ebx);
    a.test(cl, cl);
    a.jnz(next);
    a.L(equal);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], -1);
    a.ret();
    a.L(differ);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], 0);
    a.ret();
}

}  // namespace kalvo
