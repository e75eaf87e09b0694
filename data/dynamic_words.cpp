// The stub of a dynamic child (offsets from its Code):
//   0 E8 00000000        call 5
//   5 83 04 24 10        add dword ptr [esp],16: the return goes to 21
//   9 E8 rel32           call rt_DynVarNotAll   (the ordinary head once allocated)
//  14 dword              the build part, from CodeBase
//  18 90 90 90
//  21 E8 rel32           call rt_isDynVarAlAll
//  26 E9 rel32           jmp the run-time part
//  31 dword              the build part, from CodeBase (to restore 14)
// rt_DynVarNotAll finds its child from its own return address (child + 14),
// rt_isDynVarAlAll from its own (child + 26).
#include "data/dynamic_words.h"

#include "compiler/asm/emitted_code.h"
#include "compiler/defining_words.h"

#include "compiler/buffer/code_buffer.h"
#include "compiler/control_support.h"
#include "data/allot_words.h"
#include "data/data_dictionary.h"
#include "dictionary/dictionary.h"
#include "kernel/data_records.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/state_checks.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

constexpr uint32_t build_dword_at = 14;
constexpr uint32_t tail_at = 21;
constexpr uint32_t after_tail_call = 26;
constexpr uint32_t saved_build_at = 31;

uint8_t* code_bytes(uint32_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }
uint32_t read_dword(uint32_t address) { return *reinterpret_cast<uint32_t*>(uintptr_t(address)); }
void write_dword(uint32_t address, uint32_t v) { *reinterpret_cast<uint32_t*>(uintptr_t(address)) = v; }

// The return address that the routine's own call into its stub left: the
// cell above it is the child's return address into the stub.
uint32_t child_return() { return read_dword(sys.ForthReturnSp + 4); }

[[noreturn]] void raise_naming(int number, uint32_t child) {
#if KALVO_RUNTIME_EDITION
    (void)child;
    raise_error(number);
#else
    int32_t word = word_containing(child);
    if (word < 0) raise_error(number);
    raise_error_text(number, word_record(uint32_t(word))->Name);
#endif
}

void dyn_not_allocated() { raise_naming(err_dynamic_not_allocated, child_return() - build_dword_at); }
void dyn_already_allocated() { raise_naming(err_dynamic_allocated, child_return() - after_tail_call); }

// free: the block goes back, the stub comes back, nothing stays pushed.
void dyn_free() {
    uint32_t child = child_return() - after_tail_call;
    uint32_t record = read_dword(child + 11) - data_record_addr_offset;
    pop_param();
    unallot(record);
    uint8_t* c = code_bytes(child);
    c[9] = 0xE8;
    write_dword(child + 10, run_time_word("rt_DynVarNotAll") - (child + build_dword_at));
    write_dword(child + build_dword_at, read_dword(child + saved_build_at));
    c[18] = c[19] = c[20] = 0x90;
    sys.FreeRequest = 0;
}

void compile_request(uint32_t request_address, uint8_t& expected) {
    require_compile_state();
    emit_word(0x05C6);  // mov byte ptr [request],0xFF
    emit_dword(request_address);
    emit_byte(0xFF);
    expected = 0xFF;
}

}  // namespace

void word_dynamic() {
    require_execute_state();
    if (sys.DynamicPending) raise_error(err_dynamic_twice);
    sys.DynamicPending = 0xFF;
}

void word_alloc() { compile_request(KALVO_SYSVAR_ADDR(AllocRequest), sys.AllocWordExpected); }
void word_free() { compile_request(KALVO_SYSVAR_ADDR(FreeRequest), sys.FreeWordExpected); }

void gen_rt_dyn_var_not_all(SystemAsm& a) {
    Xbyak::Label allocate, not_allocated;
    a.cmp(byte[KALVO_SYSVAR_ADDR(AllocRequest)], 0);
    a.jne(allocate);
    a.call(not_allocated);
    a.L(allocate);
    // The build part runs with its code emission redirected over the stub;
    // its rt_does> clears the request and EmitRedirect and returns here.
    a.mov(eax, dword[esp]);
    a.mov(ebx, dword[eax]);
    a.add(ebx, a.var(KALVO_SYSVAR_ADDR(CodeBase)));
    a.sub(eax, build_dword_at);
    a.mov(a.var(KALVO_SYSVAR_ADDR(EmitRedirect)), eax);
    a.call(ebx);
    a.add(esp, 8);  // past the stub: nothing runs after the allocation
    a.ret();
    a.L(not_allocated);
    emit_cxx_stub(a, &dyn_not_allocated);
}

void gen_rt_is_dyn_var_al_all(SystemAsm& a) {
    Xbyak::Label requested, already, release;
    a.cmp(byte[KALVO_SYSVAR_ADDR(AllocRequest)], 0);
    a.jne(already);
    a.cmp(byte[KALVO_SYSVAR_ADDR(FreeRequest)], 0);
    a.jne(requested);
    a.ret();  // an ordinary use: on to the run-time part
    a.L(requested);
    a.call(release);
    a.add(esp, 4);  // past the jump to the run-time part
    a.ret();
    a.L(already);
    {
        Xbyak::Label stub;
        a.call(stub);
        a.L(stub);
        emit_cxx_stub(a, &dyn_already_allocated);
    }
    a.L(release);
    emit_cxx_stub(a, &dyn_free);
}

bool is_dynamic_variable(uint32_t word_offset) {
    const WordRecord& w = *word_record(word_offset);
    uint32_t target;
    return w.Size >= dynamic_stub_size && x86::is_near_call(w.Code + tail_at, target) &&
           target == run_time_word("rt_isDynVarAlAll");
}

void check_request_target(uint32_t word_offset) {
    if (!request_word_expected()) return;
    sys.AllocWordExpected = 0;
    sys.FreeWordExpected = 0;
    if (!is_dynamic_variable(word_offset)) raise_error_text(err_not_dynamic, word_record(word_offset)->Name);
}

void reset_dynamic_flags() {
    sys.DynamicPending = 0;
    sys.AllocRequest = 0;
    sys.FreeRequest = 0;
    sys.AllocWordExpected = 0;
    sys.FreeWordExpected = 0;
}

bool request_word_expected() { return sys.AllocWordExpected || sys.FreeWordExpected; }

}  // namespace kalvo
