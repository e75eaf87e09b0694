// The operands of the assembler of compiled code: registers (with the roles
// that every piece of compiled code gives them, kernel/machine.h), memory
// operands typed by their width, and the conditions of the conditional
// jumps.
#pragma once
#include <cstdint>

namespace kalvo::x86 {

// Numbered as the processor numbers them in ModRM and in opcode+register.
enum class Reg : uint8_t { eax, ecx, edx, ebx, esp, ebp, esi, edi };

inline constexpr Reg eax = Reg::eax;
inline constexpr Reg ecx = Reg::ecx;
inline constexpr Reg edx = Reg::edx;
inline constexpr Reg ebx = Reg::ebx;

// Register roles of generated code.
inline constexpr Reg psp = Reg::esi;    // parameter-stack pointer, top cell at [psp]
inline constexpr Reg ddir = Reg::edi;   // Data Directory Area, never changed
inline constexpr Reg rsp = Reg::esp;    // the return stack
inline constexpr Reg frame = Reg::ebp;  // frame of a definition with locals

// Where a memory operand lies: [base + disp], or [disp] with no base.
struct Address {
    bool has_base;
    Reg base;
    int32_t disp;
};

// A memory operand read or written `Bytes` bytes wide. The width is the
// type, so an instruction takes only the widths it has.
template <int Bytes>
struct Mem {
    Address where;
};
using Mem32 = Mem<4>;

constexpr Mem32 dword_at(Reg base, int32_t disp = 0) { return {{true, base, disp}}; }
constexpr Mem32 dword_at_address(uint32_t address) { return {{false, Reg::eax, int32_t(address)}}; }

// Conditions of the conditional jumps: the low nibble of their opcodes
// (70+cc short, 0F 80+cc near).
enum class Cond : uint8_t { b = 0x2, ae = 0x3, e = 0x4, ne = 0x5, be = 0x6, a = 0x7, l = 0xC, ge = 0xD, le = 0xE, g = 0xF };

// Whether a displacement or an immediate has the one-byte form: the
// processor sign-extends that byte, so -128..127.
constexpr bool fits_byte(int32_t v) { return v >= -128 && v <= 127; }

}  // namespace kalvo::x86
