// A window of memory-mapped device memory. Its pages are kept inaccessible,
// so every processor access to them faults; the fault handler decodes the
// faulting instruction, carries out its memory access byte by byte through
// the device's read and write functions (little-endian, lowest address
// first, as the ISA bus splits a wide access), updates the registers and
// flags as the instruction would, and resumes after it.
//
// Decoded (with the 66h operand-size and the DS/ES/SS/CS segment prefixes):
// mov between a register or an immediate and memory (88h 89h 8Ah 8Bh C6h
// C7h, A0h..A3h), movzx and movsx (0Fh B6h B7h BEh BFh), and the ALU forms
// add, or, and, sub, xor, cmp with a register or an immediate (00h..03h,
// 08h..0Bh, 20h..23h, 28h..2Bh, 30h..33h, 38h..3Bh, 80h 81h 83h) and test
// (84h 85h, F6h/F7h /0); the string forms movs, stos and lods (A4h A5h
// AAh..ADh, with or without rep), element by element while an element
// touches the window, the processor taking up the rest, and only where the
// other operand is mapped. Anything else (cmps, scas, a push with the
// stack pointer in the window, execution in the window) stays an ordinary
// page fault.
#pragma once
#include <cstdint>

namespace kalvo::platform {

struct MmioDevice {
    uint8_t (*read)(uint32_t offset);
    void (*write)(uint32_t offset, uint8_t value);
};

// Takes [base, base + size) away from direct access (page-aligned) and
// routes it to the device. One window; a second call replaces it.
bool mmio_window_install(uint32_t base, uint32_t size, MmioDevice device);

// From the fault handler: emulates the instruction of a page fault at
// fault_address when it touches the window, and moves the context past it.
// Returns false (context untouched) for any other fault.
bool mmio_window_emulate(void* ucontext, uint32_t fault_address);

// Counts the accesses emulated so far (for tests and the benchmark).
uint32_t mmio_window_emulated();

}  // namespace kalvo::platform
