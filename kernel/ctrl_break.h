// Ctrl-Break and its hold-off. A break is error 1. It is taken at once when
// it interrupts generated code and nothing holds it off; otherwise it is only
// noted (BreakPending) and taken at the next safe point: when the outermost
// hold ends, or when a C++ word body returns to generated code. C++ is never
// abandoned in the middle of a call.
#pragma once
#include <cstdint>

namespace kalvo {

namespace platform {
class IrqContext;
}
class SystemAsm;

// Hold-off around DOS and BIOS work, for C++ code.
void ctrl_break_off();      // BreakCounter + 1
void ctrl_break_restore();  // BreakCounter - 1 (never below 0); at 0 a pending break raises error 1

// The keyboard driver calls this from its IRQ 1 handler on a press of the
// break key, after reading the port and before its end of interrupt. The
// break is taken at once (the interrupted code is sent to the break entry,
// and true is returned: the driver then empties its key FIFO) when nothing
// holds it off, the program is not a turnkey application, the editor is not
// active and the interrupt struck generated code in the Code Dict Area.
// Otherwise BreakPending is set and false returned.
bool break_key_pressed(platform::IrqContext& ctx);

// Whether a break waiting now may be raised: counter 0, not a turnkey
// application, editor not active.
bool break_allowed();

// The machine-code routines (system_code.cpp places them among the shared
// routines; raise_error is the load address of the error jump).
void emit_ctrl_break_off(SystemAsm& a);                           // CtrlBreak_off
void emit_ctrl_break_restore(SystemAsm& a, uint32_t raise_error);  // CtrlBreak_restore
// Where interrupted generated code is sent: error 1 with its registers.
void emit_break_entry(SystemAsm& a, uint32_t raise_error);
// Jumped to from a stub's return when BreakPending is set: raises error 1
// when allowed, else returns to the stub's caller.
void emit_pending_break(SystemAsm& a, uint32_t raise_error);

}  // namespace kalvo
