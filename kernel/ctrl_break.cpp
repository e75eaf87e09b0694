#include "kernel/ctrl_break.h"

#include "kernel/config_block.h"
#include "kernel/errors.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "platform/devices/irq.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

constexpr uint8_t flag_on = 0xFF;

// The interrupt handler writes BreakPending behind the back of the code it
// interrupts: always read it afresh.
uint8_t break_pending() { return *static_cast<volatile uint8_t*>(&sys.BreakPending); }

uint32_t turnkey_byte() { return uint32_t(uintptr_t(&config_block.turnkey)); }

// Generated code in the Code Dict Area, outside the transitions between the
// stacks: code that a break can abandon at any instruction.
bool interruptible(uint32_t eip) {
    uint32_t start = sys.CodeBase, end = sys.CodeBase + sys.CodeHere;
    if (eip < start || eip >= end) return false;
    const SystemRoutines& r = system_routines();
    return eip < relocated(r.enter_forth) || eip >= relocated(r.transitions_end);
}

// Jumps to skip when a break may not be raised now: the counter holds it
// off, the program is a turnkey application, or the editor is active.
void emit_unless_allowed(SystemAsm& a, Xbyak::Label& skip) {
    a.cmp(a.var(KALVO_SYSVAR_ADDR(BreakCounter)), 0);
    a.jne(skip, SystemAsm::T_NEAR);
    a.cmp(byte[turnkey_byte()], flag_on);
    a.je(skip, SystemAsm::T_NEAR);
    a.cmp(byte[KALVO_SYSVAR_ADDR(EditorActive)], flag_on);
    a.je(skip, SystemAsm::T_NEAR);
}

}  // namespace

bool break_allowed() {
    return sys.BreakCounter == 0 && !turnkey_flag() && sys.EditorActive != flag_on;
}

void ctrl_break_off() { ++sys.BreakCounter; }

void ctrl_break_restore() {
    // An unbalanced restore must not wrap the counter: that would hold
    // breaks off for good.
    if (sys.BreakCounter == 0) return;
    --sys.BreakCounter;
    if (break_pending() && break_allowed()) raise_error(err_ctrl_break);
}

bool break_key_pressed(platform::IrqContext& ctx) {
    if (break_allowed() && ctx.asynchronous() && interruptible(ctx.eip()) &&
        ctx.redirect(relocated(system_routines().break_entry)))
        return true;
    sys.BreakPending = flag_on;
    return false;
}

void emit_ctrl_break_off(SystemAsm& a) {
    a.pushfd();
    a.inc(a.var(KALVO_SYSVAR_ADDR(BreakCounter)));
    a.popfd();
    a.ret();
}

// Keeps the flags, so that a caller's carry result survives it. The error
// is raised with the caller's return address on top: the trace names it.
void emit_ctrl_break_restore(SystemAsm& a, uint32_t raise_error) {
    Xbyak::Label done;
    a.pushfd();
    a.cmp(a.var(KALVO_SYSVAR_ADDR(BreakCounter)), 0);
    a.je(done, SystemAsm::T_NEAR);
    a.dec(a.var(KALVO_SYSVAR_ADDR(BreakCounter)));
    a.cmp(byte[KALVO_SYSVAR_ADDR(BreakPending)], 0);
    a.je(done, SystemAsm::T_NEAR);
    emit_unless_allowed(a, done);
    a.popfd();
    a.mov(eax, int(err_ctrl_break));
    a.jmp_routine(raise_error);
    a.L(done);
    a.popfd();
    a.ret();
}

// The interrupted code's registers are intact but for EIP: the error jump
// keeps its parameter stack and return stack as the failing position. The
// direction flag is part of the C calling convention and may be set.
void emit_break_entry(SystemAsm& a, uint32_t raise_error) {
    a.cld();
    a.mov(eax, int(err_ctrl_break));
    a.jmp_routine(raise_error);
}

void emit_pending_break(SystemAsm& a, uint32_t raise_error) {
    Xbyak::Label back;
    emit_unless_allowed(a, back);
    a.mov(eax, int(err_ctrl_break));
    a.jmp_routine(raise_error);
    a.L(back);
    a.ret();
}

}  // namespace kalvo
