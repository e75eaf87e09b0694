// The system's own code: generated at start-up into the load image, then
// copied to the bottom of the Code Dict Area, where it runs. Addresses kept
// here are load addresses; add RelocDelta for the running copy.
#pragma once
#include <cstdint>

namespace kalvo {

// Routines that are not words of their own but that every other piece of
// system code reaches. They come first in the image, in this order.
struct SystemRoutines {
    // The transitions: they switch between the return stacks and the system
    // stacks. A break is never taken inside them (see transitions_end).
    uint32_t enter_forth;      // cdecl void(uint32_t code): run Forth code from C++
    uint32_t forth_return;     // where Forth code called by enter_forth returns to
    uint32_t restart;          // cdecl void(void (*fn)()): fn on a fresh system stack
    uint32_t exception_entry;  // where processor faults are sent
    uint32_t raise_error;      // jump or call here with the error number in EAX
    uint32_t break_entry;      // where a break redirects interrupted code: error 1
    uint32_t pending_break;    // a stub's way out when a break waits: error 1 if allowed
    uint32_t transitions_end;  // the first byte after the transitions

    // The checks and the hold-off; words of the table share them. Call them
    // (never jump): a check that fails discards its own return address, so
    // the error is reported as if its caller had failed.
    uint32_t stack_overflow;      // ?StackOverflow (= rt_stackoverflow?)
    uint32_t stack_params[9];     // ?Stack1Param .. ?Stack8Param at index 1..8
    uint32_t ctrl_break_off;      // CtrlBreak_off
    uint32_t ctrl_break_restore;  // CtrlBreak_restore: keeps the flags

    // Makes the running thread's copies again (kernel/running_thread.h);
    // keeps every register but the flags. Machine code that switches
    // threads calls it once ActiveThreadNo and the stacks are the new
    // thread's.
    uint32_t reload_running_thread;
};

// The shared routines that words of the table name (Impl::routine, the
// number in the word's param).
enum SharedRoutine : int32_t {
    shared_stack_overflow = 0,
    shared_stack_1_param = 1,  // .. shared_stack_1_param + 7 for ?Stack8Param
    shared_ctrl_break_off = 9,
    shared_ctrl_break_restore = 10,
    shared_routine_count
};

class SystemAsm;

// Emits the call of a C++ body from generated code, as every stub makes it:
// the Forth registers wait in the system variables while body runs on the
// thread's system stack; on the way back a break that came meanwhile is
// taken, if nothing holds it off; then it returns to the routine's caller.
void emit_cxx_stub(SystemAsm& a, void (*body)());

// Generates the image: the shared routines, then what emit_words emits (the
// built-in words' code, in table order). Runs once, at the start.
void generate_system_image(void (*emit_words)(SystemAsm& a));

// Load addresses of a shared routine's first and last byte.
uint32_t shared_routine_start(SharedRoutine id);
uint32_t shared_routine_end(SharedRoutine id);

// The routine of a variable (pushes its block's address, the body for a
// string) and of a constant (pushes its value); both check for overflow.
void emit_variable_routine(SystemAsm& a, int record, bool string);
void emit_constant_routine(SystemAsm& a, int32_t value);

uint32_t system_image_address();  // the load address
uint32_t system_image_size();
const SystemRoutines& system_routines();  // load addresses

// The running copy's address of a load address.
uint32_t relocated(uint32_t load_address);

// Runs Forth code (an address in the running copy) with the interpreter
// thread's Forth registers: the parameter stack in sys.ForthParamSp.
void run_forth(uint32_t code);

// The return-stack pointer with which the outermost run_forth of thread 0
// (the interpreter's) called its code, or 0 while no Forth code runs there.
// The cell just below it is the interpreter's own call; the error routine's
// call trace ends there.
uint32_t interpreter_entry_sp();

// Calls fn on the top of thread 0's system stack, abandoning every frame:
// the error routine's way back to quit.
[[noreturn]] void restart_on_system_stack(void (*fn)());

}  // namespace kalvo
