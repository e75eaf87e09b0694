// Processor exceptions. The host delivers a fault as a signal; the handler,
// on an alternate stack, takes the processor's exception number from the
// signal context (0 divide, 3 breakpoint, 4 INTO, 5 BOUND, 6 invalid opcode,
// 13 general protection, 14 page fault), records where it struck and sends
// the interrupted thread on to the system's exception entry. No system code
// runs inside the handler: the entry runs on an ordinary stack once the
// handler has returned.
#pragma once
#include <cstdint>

namespace kalvo::platform {

struct FaultRecord {
    uint32_t number;  // processor exception number
    uint32_t eip;     // the faulting instruction (after it, for INT3 and INTO)
    uint32_t esp;
    uint32_t esi;
    uint32_t address; // the faulting address of a page fault
};

// Installs the handlers for SIGFPE, SIGSEGV, SIGILL, SIGTRAP and SIGBUS.
void exceptions_install();

// The machine-code entry that faults are redirected to; 0 leaves a fault
// fatal (the terminal is restored and the process dies of the signal).
void exceptions_set_entry(uint32_t entry);
uint32_t exceptions_entry();

// The last fault; valid from the entry on.
const volatile FaultRecord& last_fault();

// A fault that strikes before the entry has taken the previous one is
// fatal; the system calls this once it has taken a fault.
void exceptions_fault_taken();

}  // namespace kalvo::platform
