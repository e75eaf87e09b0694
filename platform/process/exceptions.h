// Processor exceptions. The host delivers a fault as a signal; the handler,
// on an alternate stack, takes the processor's exception number from the
// signal context (0 divide, 3 breakpoint, 4 INTO, 5 BOUND, 6 invalid opcode,
// 13 general protection, 14 page fault, 16 x87 error, 17 alignment check),
// records where it struck and sends the interrupted thread on to the
// system's exception entry. No system code runs inside the handler: the
// entry runs on an ordinary stack once the handler has returned.
//
// The interrupted context is made sound for the entry first: the segment
// registers get the flat selectors the process started with, and the trap,
// direction, nested-task and alignment-check flags are cleared, whatever
// the faulting code did to them.
//
// Faults are counted from the one that is taken until the system says its
// prompt is back (exceptions_recovered). A fault is the first of a window;
// the report of it and quit may fault again a few times, but a fault past
// that bound means the recovery itself is broken: the handler restores the
// host, prints a line on standard error and ends the process with status 1.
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

// The faults one window may hold: the fault itself and three more while it
// is reported.
constexpr int window_fault_limit = 4;

// Installs the handlers for SIGFPE, SIGSEGV, SIGILL, SIGTRAP and SIGBUS and
// notes the segment selectors in use.
void exceptions_install();

// The machine-code entry that faults are redirected to; 0 leaves a fault
// fatal (the terminal is restored and the process dies of the signal).
// Setting it starts a new window.
void exceptions_set_entry(uint32_t entry);
uint32_t exceptions_entry();

// The last fault; valid from the entry on.
const volatile FaultRecord& last_fault();

// The system is back at its prompt: the window of faults is closed.
void exceptions_recovered();

}  // namespace kalvo::platform
