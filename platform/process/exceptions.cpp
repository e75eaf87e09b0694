#include "platform/process/exceptions.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#include <cstring>

#include "platform/process/host_exit.h"

namespace kalvo::platform {
namespace {

volatile FaultRecord fault;
volatile uint32_t entry_address = 0;
volatile sig_atomic_t fault_pending = 0;

// The alternate stack: a fault may strike with a broken stack pointer.
alignas(16) uint8_t alternate_stack[64 * 1024];

const int fault_signals[] = {SIGFPE, SIGSEGV, SIGILL, SIGTRAP, SIGBUS};

void write_text(const char* s) { (void)!write(2, s, std::strlen(s)); }

void write_hex(uint32_t v) {
    char buf[9];
    for (int i = 7; i >= 0; --i, v >>= 4) buf[i] = "0123456789ABCDEF"[v & 15];
    buf[8] = 0;
    write_text(buf);
}

void die_of(int sig, uint32_t number, uint32_t eip) {
    run_restores();
    write_text("kalvo: processor exception ");
    write_hex(number);
    write_text(" at ");
    write_hex(eip);
    write_text("\n");
    signal(sig, SIG_DFL);  // the faulting instruction runs again and kills us
}

void on_fault(int sig, siginfo_t* info, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    greg_t* regs = uc->uc_mcontext.gregs;
    uint32_t number = uint32_t(regs[REG_TRAPNO]);
    uint32_t eip = uint32_t(regs[REG_EIP]);
    if (entry_address == 0 || fault_pending) {
        die_of(sig, number, eip);
        return;
    }
    fault.number = number;
    fault.eip = eip;
    fault.esp = uint32_t(regs[REG_ESP]);
    fault.esi = uint32_t(regs[REG_ESI]);
    fault.address = uint32_t(uintptr_t(info->si_addr));
    fault_pending = 1;
    regs[REG_EIP] = greg_t(entry_address);
    regs[REG_EAX] = greg_t(number);
    // The direction flag is part of the C calling convention; generated code
    // may have left it set.
    regs[REG_EFL] &= ~greg_t(0x400);
}

}  // namespace

void exceptions_install() {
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

void exceptions_set_entry(uint32_t entry) { entry_address = entry; }
uint32_t exceptions_entry() { return entry_address; }

const volatile FaultRecord& last_fault() { return fault; }

void exceptions_fault_taken() { fault_pending = 0; }

}  // namespace kalvo::platform
