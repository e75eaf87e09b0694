// The dual-mode memory words @ C@ W@ ! C! W! +! -!, and the pieces of their
// routines that the ordinary memory words share. In execute state the
// address is always checked against DataLow..DataHigh; compiled code checks
// it while ?safe is on. The check is the processor's bound instruction with
// the adjacent pair DataLow, DataHigh as its operand: an address outside is
// processor exception 5, error 7.
#include "compiler/primitive_memory.h"

#include <cstddef>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/asm/traps.h"
#include "compiler/compiled_checks.h"
#include "compiler/dual_mode.h"
#include "compiler/tier_hooks.h"
#include "kernel/system_asm.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

static_assert(offsetof(SystemVars, DataHigh) == offsetof(SystemVars, DataLow) + 4,
              "bound takes the lower and upper bound from one 8-byte operand");

// bound eax, [DataLow]
constexpr uint8_t bound_opcode = 0x62;
constexpr uint8_t bound_eax_absolute = 0x05;  // ModRM: eax, [disp32]

enum class Update { cell, byte, word, add, subtract };

// The cell at [EBX] takes EAX: the whole of it, its low 8 or 16 bits, or
// EAX added or subtracted. The last two end with the overflow trap.
void emit_update(SystemAsm& a, Update how) {
    switch (how) {
        case Update::cell: a.mov(dword[ebx], eax); break;
        case Update::byte: a.mov(byte[ebx], al); break;
        case Update::word: a.mov(word[ebx], ax); break;
        case Update::add:
            a.add(dword[ebx], eax);
            a.into();
            break;
        case Update::subtract:
            a.sub(dword[ebx], eax);
            a.into();
            break;
    }
}

constexpr Update update_of(Access width) {
    return width == Access::cell ? Update::cell : width == Access::byte ? Update::byte : Update::word;
}

template <Access W>
void execute_fetch(SystemAsm& a) {
    emit_fetch_routine(a, W, true);
}

template <Update How>
void execute_update(SystemAsm& a) {
    emit_store_operands(a, true);
    emit_update(a, How);
    a.ret();
}

// Compiled forms.

void compile_bound_check() {
    if (switch_on(var_safe)) x86::bound(x86::eax, x86::qword_at_address(KALVO_SYSVAR_ADDR(DataLow)));
}

// eax = [eax], zero-extended for bytes and 16 bits
void compile_load(Access width) {
    using namespace x86;
    switch (width) {
        case Access::cell: return mov(eax, dword_at(eax));
        case Access::byte: return movzx(eax, byte_at(eax));
        case Access::word: return movzx(eax, word_at(eax));
    }
}

// The update of [address] (EBX unless the tier chose another register) by
// eax.
void compile_update(Update how, x86::Reg address = x86::ebx) {
    using namespace x86;
    switch (how) {
        case Update::cell: return mov(dword_at(address), eax);
        case Update::byte: return mov(byte_at(address), al);
        case Update::word: return mov(word_at(address), ax);
        case Update::add:
        case Update::subtract:
            alu(how == Update::add ? Alu::add : Alu::sub, dword_at(ebx), eax);
            return compile_overflow_trap();
    }
}

template <Access W>
void compile_fetch() {
    compile_safe_prefix(1);
    tier::load_top();
    compile_bound_check();
    compile_load(W);
    x86::mov(x86::dword_at(x86::psp), x86::eax);
    tier::notify(tier::hooks.top_stored);
}

// A literal before a store stays in place: stores take no folded operand.
template <Update How>
void compile_store() {
    compile_safe_prefix(2);
    tier::pop_to_eax();
    compile_bound_check();
    constexpr uint32_t bytes = How == Update::byte ? 1 : How == Update::word ? 2 : How == Update::cell ? 4 : 0;
    x86::Reg address = bytes && tier::hooks.store_address ? tier::hooks.store_address(bytes) : x86::ebx;
    x86::mov(address, x86::eax);
    x86::lodsd();
    compile_update(How, address);
    if (address != x86::ebx) tier::notify(tier::hooks.stored);
}

template <Access W>
void gen_fetch_word(SystemAsm& a) {
    emit_dual_mode_routine(a, execute_fetch<W>, compile_fetch<W>);
}

template <Update How>
void gen_update_word(SystemAsm& a) {
    emit_dual_mode_routine(a, execute_update<How>, compile_store<How>);
}

}  // namespace

void emit_data_bound(SystemAsm& a) {
    a.db(bound_opcode);
    a.db(bound_eax_absolute);
    a.dd(KALVO_SYSVAR_ADDR(DataLow));
}

void emit_load(SystemAsm& a, Access width) {
    switch (width) {
        case Access::cell: a.mov(eax, dword[eax]); break;
        case Access::byte: a.movzx(eax, byte[eax]); break;
        case Access::word: a.movzx(eax, word[eax]); break;
    }
}

void emit_store_operands(SystemAsm& a, bool checked) {
    emit_param_check(a, 2);
    a.mov(eax, dword[a.psp]);
    if (checked) emit_data_bound(a);
    a.mov(ebx, eax);
    a.mov(eax, dword[a.psp + 4]);
    a.add(a.psp, 8);
}

void emit_fetch_routine(SystemAsm& a, Access width, bool checked) {
    emit_param_check(a, 1);
    a.mov(eax, dword[a.psp]);
    if (checked) emit_data_bound(a);
    emit_load(a, width);
    a.mov(dword[a.psp], eax);
    a.ret();
}

void emit_store_routine(SystemAsm& a, Access width, bool checked) {
    emit_store_operands(a, checked);
    emit_update(a, update_of(width));
    a.ret();
}

void gen_fetch(SystemAsm& a) { gen_fetch_word<Access::cell>(a); }
void gen_c_fetch(SystemAsm& a) { gen_fetch_word<Access::byte>(a); }
void gen_w_fetch(SystemAsm& a) { gen_fetch_word<Access::word>(a); }
void gen_store(SystemAsm& a) { gen_update_word<Update::cell>(a); }
void gen_c_store(SystemAsm& a) { gen_update_word<Update::byte>(a); }
void gen_w_store(SystemAsm& a) { gen_update_word<Update::word>(a); }
void gen_plus_store(SystemAsm& a) { gen_update_word<Update::add>(a); }
void gen_minus_store(SystemAsm& a) { gen_update_word<Update::subtract>(a); }

}  // namespace kalvo
