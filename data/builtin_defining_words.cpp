#include "data/builtin_defining_words.h"

#include "dictionary/builtin_forward_calls.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

constexpr uint32_t run_time_field = 48;  // RunTime's offset in a word record

// The end of a build part: rt_does> with its inline reference to self's
// RunTime field, which is set to the next address, where the run-time part
// follows.
void emit_does_part(SystemAsm& a, const char* self) {
    call_builtin_later(a, "rt_does>");
    int index = builtin_index(self);
    a.dd(uint32_t(index) * sizeof(WordRecord) + run_time_field);
    set_builtin_template_run_time(index, a.here());
}

enum class Start : bool { as_found, with_value };
enum class Child : bool { address, value };

// The build part: 1 allot (leaving the block's address), drop it or store
// the value under it, does>; then the run-time part.
void emit_defining_word(SystemAsm& a, const char* self, Start start, Child child) {
    if (start == Start::with_value) a.call_routine(system_routines().stack_params[1]);
    a.push_param(1);
    call_builtin_later(a, "rt_allot");
    if (start == Start::with_value) {
        a.mov(eax, dword[a.psp]);
        a.mov(ebx, dword[a.psp + 4]);
        a.mov(dword[eax], ebx);
        a.add(a.psp, 8);
    } else {
        a.add(a.psp, 4);
    }
    emit_does_part(a, self);
    if (child == Child::value) {  // 8B 06 8B 00 89 06: @
        a.mov(eax, dword[a.psp]);
        a.mov(eax, dword[eax]);
        a.mov(dword[a.psp], eax);
    }
    a.ret();
}

}  // namespace

void emit_block_defining_word(SystemAsm& a, const char* self, void (*size)(), void (*init)(), uint32_t child_offset) {
    Xbyak::Label size_stub, init_stub;
    a.call(size_stub);
    call_builtin_later(a, "rt_ballot");
    a.call(init_stub);
    emit_does_part(a, self);
    if (child_offset != 0) a.add(dword[a.psp], int(child_offset));
    a.ret();
    a.L(size_stub);
    emit_cxx_stub(a, size);
    a.L(init_stub);
    emit_cxx_stub(a, init);
}

void gen_variable(SystemAsm& a) { emit_defining_word(a, "variable", Start::as_found, Child::address); }
void gen_logical(SystemAsm& a) { emit_defining_word(a, "logical", Start::as_found, Child::address); }
void gen_iint(SystemAsm& a) { emit_defining_word(a, "iint", Start::with_value, Child::address); }
void gen_ilogical(SystemAsm& a) { emit_defining_word(a, "ilogical", Start::with_value, Child::address); }
void gen_constant(SystemAsm& a) { emit_defining_word(a, "constant", Start::with_value, Child::value); }

}  // namespace kalvo
