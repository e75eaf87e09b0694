#include "files/time_words.h"

#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/thread_switch.h"
#include "platform/devices/rtc_timer.h"
#include "platform/dos/dos_files.h"

namespace kalvo {

uint32_t random_seed = 1;

namespace {

using namespace Xbyak::util;

void push_cells(std::initializer_list<int32_t> cells) {
    check_room(uint32_t(cells.size()));
    for (int32_t c : cells) push_param(c);
}

bool same_date(const platform::DosDate& a, const platform::DosDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The clock between two reads of the date that agree: the two DOS calls
// cannot straddle midnight.
void read_clock(platform::DosDate& date, platform::DosTime& time) {
    platform::DosDate after = platform::dos_get_date();
    do {
        date = after;
        time = platform::dos_get_time();
        after = platform::dos_get_date();
    } while (!same_date(date, after));
}

}  // namespace

void word_get_time() {
    platform::DosTime t = platform::dos_get_time();
    push_cells({t.hundredths, t.seconds, t.minutes, t.hours});
}

void word_get_date() {
    platform::DosDate d = platform::dos_get_date();
    push_cells({d.year, d.month, d.day, d.weekday});
}

void word_time_and_date() {
    platform::DosDate d;
    platform::DosTime t;
    read_clock(d, t);
    push_cells({t.hours, t.minutes, t.seconds, d.day, d.month, d.year});
}

// The counter is read on the thread's system stack, not on its 4 KB return
// stack; a break that struck while the clock was read is taken on the way
// back, as a stub takes it.
void gen_get_ticks(SystemAsm& a) {
    const SystemRoutines& r = system_routines();
    Xbyak::Label pending;
    a.mov(edx, a.rsp);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(esp, dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.and_(esp, -16);
    a.sub(esp, 12);
    a.push(edx);
    a.call_cxx(reinterpret_cast<const void*>(&platform::rtc_tick_count));
    a.mov(a.rsp, dword[esp]);
    a.push_param(eax);
    a.call_routine(r.stack_overflow);
    a.cmp(byte[KALVO_SYSVAR_ADDR(BreakPending)], 0);
    a.jne(pending);
    a.ret();
    a.L(pending);
    a.jmp_routine(r.pending_break);
}

// Waits until the counter reaches start + n. When that sum wraps past the
// counter (a negative n above all: a deadline already missed) there is
// nothing to wait for, and delay only yields once. Otherwise the elapsed
// count is compared, which cannot wrap during the wait.
void word_delay() {
    check_params(1);
    uint32_t n = uint32_t(pop_param());
    uint32_t start = platform::rtc_tick_count();
    if (start + n < start) n = 0;
    bool yielded = false;
    for (uint32_t passed; (passed = platform::rtc_tick_count() - start) < n; yielded = true)
        yield_waiting_for_ticks(n - passed);
    if (!yielded) yield_from_cxx();
}

// seed := seed * 22695477 + 1; r := seed >> 16; (r mod (high - low + 1)) +
// low, unsigned. A range of 2^32 is 0: the division faults, error 2.
void gen_rnd(SystemAsm& a) {
    a.call_routine(system_routines().stack_params[2]);
    a.imul(eax, a.var(uint32_t(uintptr_t(&random_seed))), int(random_multiplier));
    a.inc(eax);
    a.mov(a.var(uint32_t(uintptr_t(&random_seed))), eax);
    a.shr(eax, 16);
    a.mov(ecx, dword[a.psp]);
    a.sub(ecx, dword[a.psp + 4]);
    a.inc(ecx);
    a.xor_(edx, edx);
    a.div(ecx);
    a.add(edx, dword[a.psp + 4]);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], edx);
    a.ret();
}

}  // namespace kalvo
