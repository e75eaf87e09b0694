#include "console/char_case.h"

#include <array>

#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// The 61 characters that have a capital: a..z and the accented letters of
// 0x80..0x9A and 0xA0..0xA7 (0x9B..0x9F are signs, not letters). 0 marks a
// character without one.
constexpr char accented_capitals[] = "CUEAAAACEEEIIIAAEAAOOOUUYOU";  // 0x80 .. 0x9A
constexpr char accented_capitals_a0[] = "AIOUNNAO";                   // 0xA0 .. 0xA7

constexpr std::array<uint8_t, 256> make_capitals() {
    std::array<uint8_t, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = uint8_t(c - 'a' + 'A');
    for (int i = 0; accented_capitals[i]; ++i) t[0x80 + i] = uint8_t(accented_capitals[i]);
    for (int i = 0; accented_capitals_a0[i]; ++i) t[0xA0 + i] = uint8_t(accented_capitals_a0[i]);
    return t;
}

// Read by the machine code of charuppercase at its fixed address.
constexpr std::array<uint8_t, 256> capitals = make_capitals();

constexpr int table_entries() {
    int n = 0;
    for (uint8_t c : capitals) n += c != 0;
    return n;
}
static_assert(table_entries() == 61);
static_assert(capitals[0x9A] == 'U' && capitals[0x9B] == 0 && capitals[0xA7] == 'O');

}  // namespace

uint8_t char_upper(uint8_t c) { return capitals[c] ? capitals[c] : c; }

// A character with a capital becomes the capital alone, the upper bits of
// the cell cleared; any other cell stays as it is.
void gen_char_uppercase(SystemAsm& a) {
    Xbyak::Label unchanged;
    a.call_routine(system_routines().stack_params[1]);
    a.movzx(eax, byte[a.psp]);
    a.movzx(eax, byte[eax + uint32_t(uintptr_t(capitals.data()))]);
    a.test(eax, eax);
    a.jz(unchanged);
    a.mov(dword[a.psp], eax);
    a.L(unchanged);
    a.ret();
}

// A..Z in the low byte: 0x20 added to that byte, the other bits kept.
void gen_char_lowercase(SystemAsm& a) {
    Xbyak::Label unchanged;
    a.call_routine(system_routines().stack_params[1]);
    a.mov(al, byte[a.psp]);
    a.sub(al, 'A');
    a.cmp(al, 'Z' - 'A');
    a.ja(unchanged);
    a.add(byte[a.psp], 0x20);
    a.L(unchanged);
    a.ret();
}

}  // namespace kalvo
