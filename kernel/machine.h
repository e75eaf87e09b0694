// The machine model of the running system: register roles, thread slots and
// the stacks each slot owns.
//
// Register roles (part of every piece of generated code):
//   ESI  psp    parameter-stack pointer; the top cell is at [ESI]; a push
//               subtracts 4, then stores
//   EDI  ddir   address of the Data Directory Area; never changed by
//               compiled code (built-in variable k's address is the dword
//               at [EDI + 16*k + 10])
//   ESP  rsp    the thread's return stack: return addresses and local
//               frames only, never C++ frames
//   EBP  frame  frame pointer of a definition with local cells
//   EAX EBX ECX EDX and the flags are scratch inside a compiled sequence.
//
// C++ code runs on a system stack of its own, one per thread slot, so that a
// thread can be switched from inside C++ (a key wait that yields) and no C++
// frame ever lands on a 4 KB return stack.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr int max_threads = 32;             // thread slots; slot 0 is the interpreter's
constexpr uint32_t return_stack_size = 4096;  // 1024 cells per thread
constexpr uint32_t param_stack_size = 64;     // 16 cells; a depth of 16 is overflow
constexpr uint32_t param_stack_cells = param_stack_size / 4;
constexpr uint32_t second_stack_size = 32;    // 8 cells: >r r> r rdup
constexpr uint32_t system_stack_size = 256 * 1024;  // C++ depth of one slot

constexpr uint32_t cell_size = 4;  // WordSize

// Nesting levels of load files: one record and one text buffer each.
constexpr int load_files_max = 5;

}  // namespace kalvo
