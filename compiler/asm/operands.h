// The operands of the assembler of compiled code: registers (with the roles
// that every piece of compiled code gives them, kernel/machine.h), memory
// operands typed by their width, and the conditions of the conditional
// jumps.
#pragma once
#include <cstdint>

namespace kalvo::x86 {

// Numbered as the processor numbers them in ModRM and in opcode+register.
enum class Reg : uint8_t { eax, ecx, edx, ebx, esp, ebp, esi, edi };
enum class Reg16 : uint8_t { ax, cx, dx, bx };
enum class Reg8 : uint8_t { al, cl, dl, bl };

inline constexpr Reg eax = Reg::eax;
inline constexpr Reg ecx = Reg::ecx;
inline constexpr Reg edx = Reg::edx;
inline constexpr Reg ebx = Reg::ebx;
inline constexpr Reg16 ax = Reg16::ax;
inline constexpr Reg8 al = Reg8::al;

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
using Mem8 = Mem<1>;
using Mem16 = Mem<2>;
using Mem32 = Mem<4>;
using Mem64 = Mem<8>;  // bound's pair of dwords

constexpr Mem32 dword_at(Reg base, int32_t disp = 0) { return {{true, base, disp}}; }
constexpr Mem16 word_at(Reg base, int32_t disp = 0) { return {{true, base, disp}}; }
constexpr Mem8 byte_at(Reg base, int32_t disp = 0) { return {{true, base, disp}}; }
constexpr Mem32 dword_at_address(uint32_t address) { return {{false, Reg::eax, int32_t(address)}}; }
constexpr Mem64 qword_at_address(uint32_t address) { return {{false, Reg::eax, int32_t(address)}}; }

// Conditions of the conditional jumps: the low nibble of their opcodes
// (70+cc short, 0F 80+cc near).
enum class Cond : uint8_t { b = 0x2, ae = 0x3, e = 0x4, ne = 0x5, be = 0x6, a = 0x7, l = 0xC, ge = 0xD, le = 0xE, g = 0xF };

// Whether a displacement or an immediate has the one-byte form: the
// processor sign-extends that byte, so -128..127.
constexpr bool fits_byte(int32_t v) { return v >= -128 && v <= 127; }

}  // namespace kalvo::x86
