#include "strings/string_machine.h"

#include "kernel/error_numbers.h"
#include "kernel/string_check.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "strings/string_store.h"
#include "strings/string_words.h"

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

// The two strings of ( src dest -- ) or ( s1 s2 -- ): the top one tested
// first, as the C++ bodies do. EBX = the top body, EAX = the one below.
void emit_checked_pair(SystemAsm& a) {
    emit_checked_top(a, 2);
    a.mov(ebx, eax);
    a.mov(eax, dword[a.psp + 4]);
    a.call_routine(check_routine);
}

// ECX bytes from ESI to EDI, correct when the areas overlap (only strings
// that share bytes do, a string stored into itself above all); the
// direction flag is clear again afterwards.
void emit_move_bytes(SystemAsm& a) {
    Xbyak::Label forward, done;
    a.cmp(esi, edi);
    a.jae(forward);
    a.lea(edx, dword[esi + ecx]);
    a.cmp(edx, edi);
    a.jbe(forward);
    a.lea(esi, dword[esi + ecx - 1]);
    a.lea(edi, dword[edi + ecx - 1]);
    a.std();
    a.rep();
    a.movsb();
    a.cld();
    a.jmp(done);
    a.L(forward);
    a.rep();
    a.movsb();
    a.L(done);
}

// $!, $add and add$ while the text fits: the new length below the
// destination's maximum. One that does not fit (a fixed string too small,
// a dynamic one that must grow) goes to the C++ body, which tests the
// strings again, then raises the error or grows the string. The move needs
// ESI and EDI: the parameter-stack pointer waits in ForthParamSp, as it
// does in a stub, and EDI is the data directory's address again after it.
void emit_fitting_store(SystemAsm& a, bool append, bool into_top, void (*body)()) {
    Xbyak::Label grow_or_refuse;
    emit_checked_pair(a);
    if (!into_top) a.xchg(eax, ebx);
    // EAX: the source, EBX: the destination.
    a.mov(ecx, dword[eax - 16]);
    a.mov(edx, ecx);
    if (append) a.add(edx, dword[ebx - 16]);
    a.cmp(edx, dword[ebx - 12]);
    a.jae(grow_or_refuse);
    a.mov(edi, ebx);
    if (append) a.add(edi, dword[ebx - 16]);
    a.mov(dword[ebx - 16], edx);
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthParamSp)), a.psp);
    a.mov(esi, eax);
    emit_move_bytes(a);
    a.mov(edx, dword[ebx - 16]);
    a.mov(byte[ebx + edx], 0);
    a.mov(a.psp, a.var(KALVO_SYSVAR_ADDR(ForthParamSp)));
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    if (append) {
        a.add(a.psp, 4);
        a.mov(dword[a.psp], ebx);
    } else {
        a.add(a.psp, 8);
    }
    a.ret();
    a.L(grow_or_refuse);
    emit_cxx_stub(a, body);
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

void gen_string_store(SystemAsm& a) { emit_fitting_store(a, false, true, word_string_store); }
void gen_string_add(SystemAsm& a) { emit_fitting_store(a, true, true, word_string_add); }
void gen_add_string(SystemAsm& a) { emit_fitting_store(a, true, false, word_add_string); }

}  // namespace kalvo
