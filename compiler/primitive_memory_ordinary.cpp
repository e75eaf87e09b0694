// The ordinary memory words: *! and /! (address checked), the parenthesised
// forms (no check, the program's own address space), the bracketed forms
// (absolute linear addresses) and ? C? W?.
//
// The system runs with a zero-based data segment, so a linear address is a
// program address. The bracketed fetches read memory in place, except below
// the first address a process can map (the BIOS data area at 0x400 lives
// there): those reads go through the platform's linear view.
#include <cstdint>

#include "compiler/dual_mode.h"
#include "compiler/primitive_memory.h"
#include "console/console_output.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "platform/bios/bios_data.h"
#include "platform/process/memory_map.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// Everything below the low pool is out of a Linux process's reach
// (mmap_min_addr, see platform/process/memory_map.h).
constexpr uint32_t first_mapped_address = platform::low_pool_base;

constexpr int width_bytes(Access width) { return width == Access::cell ? 4 : width == Access::byte ? 1 : 2; }

// The top cell, a linear address below the mapped memory, becomes what the
// linear view reads there.
template <Access W>
void linear_fetch_top() {
    param(0) = int32_t(platform::linear_read(uint32_t(param(0)), width_bytes(W)));
}


template <Access W>
void emit_bracket_fetch(SystemAsm& a) {
    Xbyak::Label unmapped;
    emit_param_check(a, 1);
    a.mov(eax, dword[a.psp]);
    a.cmp(eax, first_mapped_address);
    a.jb(unmapped, SystemAsm::T_NEAR);
    emit_load(a, W);
    a.mov(dword[a.psp], eax);
    a.ret();
    a.L(unmapped);
    emit_cxx_stub(a, linear_fetch_top<W>);
}

// The fetch happens before the address leaves the stack, so that a fault
// reports it.
template <class T>
void print_fetched() {
    check_params(1);
    T value = *reinterpret_cast<const volatile T*>(uintptr_t(param(0)));
    pop_param();
    console_print_number(int32_t(value));
}

}  // namespace

// cell := cell * n. The product is stored before the trap, as +! stores
// its sum.
void gen_star_store(SystemAsm& a) {
    emit_store_operands(a, true);
    a.imul(dword[ebx]);
    a.mov(dword[ebx], eax);
    a.into();
    a.ret();
}

// cell := n / cell, signed, truncated toward zero: the cell is the divisor.
// A zero divisor or a quotient beyond 32 bits is the processor's divide
// exception, error 2; there is no overflow trap.
void gen_slash_store(SystemAsm& a) {
    emit_store_operands(a, true);
    a.cdq();
    a.idiv(dword[ebx]);
    a.mov(dword[ebx], eax);
    a.ret();
}

void gen_paren_fetch(SystemAsm& a) { emit_fetch_routine(a, Access::cell, false); }
void gen_paren_c_fetch(SystemAsm& a) { emit_fetch_routine(a, Access::byte, false); }
void gen_paren_w_fetch(SystemAsm& a) { emit_fetch_routine(a, Access::word, false); }
void gen_paren_store(SystemAsm& a) { emit_store_routine(a, Access::cell, false); }
void gen_paren_c_store(SystemAsm& a) { emit_store_routine(a, Access::byte, false); }
void gen_paren_w_store(SystemAsm& a) { emit_store_routine(a, Access::word, false); }

void gen_bracket_fetch(SystemAsm& a) { emit_bracket_fetch<Access::cell>(a); }
void gen_bracket_c_fetch(SystemAsm& a) { emit_bracket_fetch<Access::byte>(a); }
void gen_bracket_w_fetch(SystemAsm& a) { emit_bracket_fetch<Access::word>(a); }

void word_query() { print_fetched<int32_t>(); }
void word_c_query() { print_fetched<uint8_t>(); }
void word_w_query() { print_fetched<uint16_t>(); }

}  // namespace kalvo
