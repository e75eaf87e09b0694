#include "kernel/thread_switch.h"

#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/idle_wait.h"
#include "kernel/running_thread.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/thread_slots.h"

namespace kalvo {

ThreadSlot thread_slots[max_threads];

namespace {

using namespace Xbyak::util;
namespace layout = thread_slot_layout;

// The slot scan wraps with a mask.
static_assert((max_threads & (max_threads - 1)) == 0);

// Load addresses of the routines.
uint32_t yield_entry = 0;
uint32_t cxx_switch = 0;  // cdecl void(): the running thread stops inside C++
uint32_t cxx_resume = 0;  // where a thread stopped inside C++ continues
uint32_t ended_switch = 0;  // cdecl void(uint32_t thread): the thread has ended

// The running copy's address of cxx_resume, which the switch compares with
// a thread's resume address (set before the first switch inside C++).
uint32_t cxx_resume_address = 0;

// Switches in a wait since the last other switch (see thread_switch.h).
uint32_t idle_waits = 0;

uint32_t address_of(const void* p) { return uint32_t(uintptr_t(p)); }

// EDX = the record offset of slot ECX; field() addresses its fields.
void emit_slot_of_ecx(SystemAsm& a) { a.imul(edx, ecx, int(sizeof(ThreadSlot))); }
Xbyak::Address field(uint32_t offset) { return dword[edx + address_of(thread_slots) + offset]; }

void emit_save_cached(SystemAsm& a) {
    for (int i = 0; i < thread_cached_count; ++i) {
        a.mov(eax, a.var(address_of(thread_cached_globals[i].global)));
        a.mov(field(layout::cached + 4 * i), eax);
    }
}

void emit_load_cached(SystemAsm& a) {
    for (int i = 0; i < thread_cached_count; ++i) {
        a.mov(eax, field(layout::cached + 4 * i));
        a.mov(a.var(address_of(thread_cached_globals[i].global)), eax);
    }
}

// ECX = the slot that stops. Chooses the next live slot (thread 0 always
// lives: the scan ends there at the latest) and continues it. A break that waits is
// taken as the thread continues in generated code, as if it had struck
// there; a thread that continues in C++ checks for one itself.
void emit_continue_next(SystemAsm& a, uint32_t pending_break) {
    Xbyak::Label scan, found, pending, go;
    a.L(scan);
    a.inc(ecx);
    a.and_(ecx, max_threads - 1);
    a.jz(found);
    a.cmp(byte[ecx + KALVO_SYSVAR_ADDR(ThreadLive)], 0);
    a.je(scan);
    a.L(found);
    a.mov(a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)), ecx);
    // The copies that the loop words and the checks read are the next
    // thread's from here on.
    emit_reload_running_thread(a, eax, edx);
    emit_slot_of_ecx(a);
    emit_load_cached(a);
    a.mov(a.rsp, field(layout::return_sp));
    a.mov(a.psp, field(layout::param_sp));
    a.mov(a.frame, field(layout::frame_ptr));
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    a.mov(eax, field(layout::resume));
    a.cmp(byte[KALVO_SYSVAR_ADDR(BreakPending)], 0);
    a.jne(pending);
    a.jmp(eax);
    a.L(pending);
    a.cmp(eax, a.var(address_of(&cxx_resume_address)));
    a.je(go);
    a.push(eax);
    a.jmp_routine(pending_break);
    a.L(go);
    a.jmp(eax);
}

}  // namespace

void emit_thread_switch_routines(SystemAsm& a, uint32_t pending_break) {
    Xbyak::Label save_and_continue, next;

    // Yield from generated code: the return address is where it resumes.
    a.align(4);
    yield_entry = a.here();
    a.pop(eax);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    emit_slot_of_ecx(a);
    a.mov(field(layout::return_sp), a.rsp);
    a.mov(field(layout::param_sp), a.psp);
    a.mov(field(layout::frame_ptr), a.frame);
    a.mov(field(layout::resume), eax);
    a.mov(a.var(address_of(&idle_waits)), 0);
    a.jmp(save_and_continue);

    // From C++: the C++ registers that the calling convention keeps go on
    // the system stack, and the thread resumes by returning from here.
    a.align(4);
    cxx_switch = a.here();
    a.push(ebx);
    a.push(esi);
    a.push(edi);
    a.push(ebp);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    emit_slot_of_ecx(a);
    a.mov(field(layout::system_sp), esp);
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.mov(field(layout::return_sp), eax);
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(ForthParamSp)));
    a.mov(field(layout::param_sp), eax);
    a.mov(eax, a.var(address_of(&cxx_resume_address)));
    a.mov(field(layout::resume), eax);
    a.L(save_and_continue);
    emit_save_cached(a);
    a.L(next);
    emit_continue_next(a, pending_break);

    a.align(4);
    cxx_resume = a.here();
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    emit_slot_of_ecx(a);
    a.mov(esp, field(layout::system_sp));
    a.cld();
    a.pop(ebp);
    a.pop(edi);
    a.pop(esi);
    a.pop(ebx);
    a.ret();

    a.align(4);
    ended_switch = a.here();
    a.mov(ecx, dword[esp + 4]);
    a.mov(a.var(address_of(&idle_waits)), 0);
    a.jmp(next);
}

void gen_yield(SystemAsm& a) { a.jmp_routine(yield_entry); }

namespace {

void switch_inside_cxx() {
    cxx_resume_address = relocated(cxx_resume);
    reinterpret_cast<void (*)()>(uintptr_t(relocated(cxx_switch)))();
}

// A break that came while the thread waited or while others ran.
void take_waiting_break() {
    if (sys.BreakPending && break_allowed()) raise_error(err_ctrl_break);
}

void yield_in_wait() {
    if (idle_waits >= sys.NbThreadsRunning) {
        sleep_until_woken();
        idle_waits = 0;
    }
    if (sys.NbThreadsRunning > 1) switch_inside_cxx();
    take_waiting_break();
}

}  // namespace

void yield_from_cxx() {
    idle_waits = 0;
    switch_inside_cxx();
    take_waiting_break();
}

void yield_waiting_for_key() {
    ++idle_waits;
    note_wait_for_key();
    yield_in_wait();
}

void yield_waiting_for_ticks(uint32_t ticks_left) {
    ++idle_waits;
    note_wait_for_ticks(ticks_left);
    yield_in_wait();
}

void continue_after_ended_thread(uint32_t thread) {
    reinterpret_cast<void (*)(uint32_t)>(uintptr_t(relocated(ended_switch)))(thread);
    __builtin_unreachable();
}

void forget_idle_waits() {
    idle_waits = 0;
    forget_noted_waits();
}

}  // namespace kalvo
