// The system's own code: generated at start-up into the load image, then
// copied to the bottom of the Code Dict Area, where it runs. Addresses kept
// here are load addresses; add RelocDelta for the running copy.
#pragma once
#include <cstdint>

namespace kalvo {

// Routines that are not words of their own but that every other piece of
// system code reaches.
struct SystemRoutines {
    uint32_t enter_forth;      // cdecl void(uint32_t code): run Forth code from C++
    uint32_t restart;          // cdecl void(void (*fn)()): fn on a fresh system stack
    uint32_t exception_entry;  // where processor faults are sent
    uint32_t raise_error;      // jump here with the error number in EAX
    uint32_t stack_overflow;   // ?StackOverflow
};

// Generates the image: the routines, then each built-in word's code in
// table order, filling the template word records. Runs once, at the start.
void generate_system_code();

uint32_t system_image_address();  // the load address
uint32_t system_image_size();
const SystemRoutines& system_routines();  // load addresses

// The running copy's address of a load address.
uint32_t relocated(uint32_t load_address);

// Runs Forth code (an address in the running copy) with the interpreter
// thread's Forth registers: the parameter stack in sys.ForthParamSp.
void run_forth(uint32_t code);

// Calls fn on the top of thread 0's system stack, abandoning every frame:
// the error routine's way back to quit.
[[noreturn]] void restart_on_system_stack(void (*fn)());

}  // namespace kalvo
