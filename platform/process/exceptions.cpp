#include "platform/process/exceptions.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/process/host_exit.h"
#include "platform/process/mmio_window.h"

namespace kalvo::platform {
namespace {

volatile FaultRecord fault;
volatile uint32_t entry_address = 0;
volatile sig_atomic_t faults_in_window = 0;

// The flat selectors of the process, as the system runs with them.
struct Selectors {
    uint16_t cs, ds, es, fs, gs, ss;
};
Selectors flat;

// The alternate stack: a fault may strike with a broken stack pointer.
alignas(16) uint8_t alternate_stack[64 * 1024];

const int fault_signals[] = {SIGFPE, SIGSEGV, SIGILL, SIGTRAP, SIGBUS};

// Flags that generated code may leave set and that the entry's C++ must not
// run with: trap (a single step after every instruction), direction (the C
// calling convention wants it clear), nested task (iret would task-switch),
// alignment check (every unaligned access would fault).
constexpr greg_t flag_trap = 0x100, flag_direction = 0x400, flag_nested_task = 0x4000,
                 flag_alignment_check = 0x40000;

void write_text(const char* s) { (void)!write(2, s, std::strlen(s)); }

void write_hex(uint32_t v) {
    char buf[9];
    for (int i = 7; i >= 0; --i, v >>= 4) buf[i] = "0123456789ABCDEF"[v & 15];
    buf[8] = 0;
    write_text(buf);
}

void write_fault(uint32_t number, uint32_t eip) {
    write_text("processor exception ");
    write_hex(number);
    write_text(" at ");
    write_hex(eip);
}

void die_of(int sig, uint32_t number, uint32_t eip) {
    run_restores();
    write_text("kalvo: ");
    write_fault(number, eip);
    write_text("\n");
    signal(sig, SIG_DFL);  // the faulting instruction runs again and kills us
}

[[noreturn]] void end_after_repeated_faults(uint32_t number, uint32_t eip) {
    run_restores();
    write_text("kalvo: ");
    write_fault(number, eip);
    write_text(" while recovering from an earlier one; the session cannot go on\n");
    _exit(1);
}

// The handler itself may have been entered with the faulting code's FS and
// GS (the kernel reloads only DS, ES, CS and SS for it); the C library
// reaches its thread data through GS.
__attribute__((always_inline)) inline void load_flat_fs_gs() {
    asm volatile("movw %0, %%fs\n\tmovw %1, %%gs" : : "r"(flat.fs), "r"(flat.gs));
}

void make_context_flat(greg_t* regs) {
    regs[REG_CS] = flat.cs;
    regs[REG_DS] = flat.ds;
    regs[REG_ES] = flat.es;
    regs[REG_FS] = flat.fs;
    regs[REG_GS] = flat.gs;
    regs[REG_SS] = flat.ss;
    regs[REG_EFL] &= ~(flag_trap | flag_direction | flag_nested_task | flag_alignment_check);
}

void on_fault(int sig, siginfo_t* info, void* context) {
    load_flat_fs_gs();
    auto* uc = static_cast<ucontext_t*>(context);
    greg_t* regs = uc->uc_mcontext.gregs;
    uint32_t number = uint32_t(regs[REG_TRAPNO]);
    // An access to device memory is carried out and the program goes on.
    constexpr uint32_t page_fault = 14;
    if (sig == SIGSEGV && number == page_fault &&
        mmio_window_emulate(context, uint32_t(uintptr_t(info->si_addr))))
        return;
    uint32_t eip = uint32_t(regs[REG_EIP]);
    if (entry_address == 0) {
        die_of(sig, number, eip);
        return;
    }
    if (++faults_in_window > window_fault_limit) end_after_repeated_faults(number, eip);
    fault.number = number;
    fault.eip = eip;
    fault.esp = uint32_t(regs[REG_ESP]);
    fault.esi = uint32_t(regs[REG_ESI]);
    fault.address = uint32_t(uintptr_t(info->si_addr));
    make_context_flat(regs);
    regs[REG_EIP] = greg_t(entry_address);
    regs[REG_EAX] = greg_t(number);
}

}  // namespace

void exceptions_install() {
    asm volatile("movw %%cs, %0" : "=r"(flat.cs));
    asm volatile("movw %%ds, %0" : "=r"(flat.ds));
    asm volatile("movw %%es, %0" : "=r"(flat.es));
    asm volatile("movw %%fs, %0" : "=r"(flat.fs));
    asm volatile("movw %%gs, %0" : "=r"(flat.gs));
    asm volatile("movw %%ss, %0" : "=r"(flat.ss));
    stack_t ss{};
    ss.ss_sp = alternate_stack;
    ss.ss_size = sizeof alternate_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : fault_signals) sigaction(sig, &sa, nullptr);
}

void exceptions_set_entry(uint32_t entry) {
    entry_address = entry;
    faults_in_window = 0;
}
uint32_t exceptions_entry() { return entry_address; }

const volatile FaultRecord& last_fault() { return fault; }

void exceptions_recovered() { faults_in_window = 0; }

}  // namespace kalvo::platform
