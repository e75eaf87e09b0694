// The assembler of compiled code: the 386 instructions that the compiler
// lays down in user definitions, written as instructions with typed operands
// and the machine model's register roles. Every byte goes out through the
// code generator's emitters (so it honours EmitRedirect and the room checks);
// the encodings live in x86_asm.cpp and nowhere else.
//
// The few in-place rewrites of code already emitted (exit jumps, the tail
// call) and the recognition of a literal push for the folder are here too,
// because they depend on the same encodings.
#pragma once
#include <cstdint>

namespace kalvo::x86 {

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

// A dword memory operand: [base + disp], or [address] with no base.
struct Mem {
    bool has_base;
    Reg base;
    int32_t disp;
};
constexpr Mem dword_at(Reg base, int32_t disp = 0) { return {true, base, disp}; }
constexpr Mem dword_at_address(uint32_t address) { return {false, Reg::eax, int32_t(address)}; }

// Data movement.
void mov(Reg dst, Mem src);        // mov r32, r/m32
void mov(Mem dst, Reg src);        // mov r/m32, r32
void mov(Mem dst, int32_t value);  // mov dword r/m32, imm32
void mov(Reg dst, int32_t value);  // mov r32, imm32
void lodsd();                      // eax = [psp]; psp += 4

// Arithmetic. Immediates in -128..127 take the sign-extended byte form.
void add(Reg dst, int32_t value);
void sub(Reg dst, int32_t value);
void imul(Mem src);                           // edx:eax = eax * src
void imul(Reg dst, Reg src, int32_t value);   // dst = src * value
void shl(Mem dst, uint8_t count);             // the one-bit form for count 1

// Control.
void call(uint32_t target);  // near call, rel32
void jmp(uint32_t target);   // near jump, rel32
// A near jump whose target is not known yet: E9 and a zero displacement.
// Returns the address of the displacement.
uint32_t jmp_forward();
void ret();
void leave();
void into();  // overflow trap: processor exception 4 when OF is set
void nop();

// Rewrites of emitted code.
// The near jump or call whose displacement is at displacement_address now
// reaches target.
void patch_displacement(uint32_t displacement_address, uint32_t target);
// The near jump whose displacement is at displacement_address becomes the
// 2-byte short jump to target followed by three nops (same length, so
// nothing after it moves). target must lie within reach of the short form.
void shorten_jump(uint32_t displacement_address, uint32_t target);
// Whether the short jump that shorten_jump would put in place of the near
// jump at displacement_address reaches target.
bool short_jump_reaches(uint32_t displacement_address, uint32_t target);

// Recognition of emitted code.
constexpr uint32_t near_call_size = 5;
// A near call at address: its target.
bool is_near_call(uint32_t address, uint32_t& target);
// The near call at address becomes a near jump to the same target.
void call_to_jump(uint32_t address);

// The literal push: sub psp,4 then mov dword [psp],value.
constexpr uint32_t literal_push_size = 9;
bool is_literal_push(uint32_t address, int32_t& value);

}  // namespace kalvo::x86
