// The ordinary stack words ddup, tuck, rot, -rot and dswap in line in the
// optimising tier. An ordinary word checks its cells and, when it leaves
// more than it took, the room after its push, in every mode; the tier
// makes the same test in line (the depth in bytes from the running
// thread's stack top) and, where the word would fail, calls the word,
// which raises the error it raises. The word itself never returns there;
// should it, the frame register is loaded again after it.
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/emitted_code.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/control_support.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/machine.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

using namespace x86;

// The shuffles, on the cells from [esi] up, after the push of `grows` cells.
void body_ddup() {
    mov(eax, dword_at(psp, 4));
    mov(edx, dword_at(psp));
    sub(psp, 8);
    mov(dword_at(psp, 4), eax);
    mov(dword_at(psp), edx);
}

void body_tuck() {  // ( a b -- b a b )
    mov(eax, dword_at(psp));
    mov(edx, dword_at(psp, 4));
    sub(psp, 4);
    mov(dword_at(psp, 8), eax);
    mov(dword_at(psp, 4), edx);
    mov(dword_at(psp), eax);
}

// a b c in EAX EDX EBX, stored back as the three registers given.
void rotate(Reg deep, Reg middle, Reg top) {
    mov(eax, dword_at(psp, 8));
    mov(edx, dword_at(psp, 4));
    mov(ebx, dword_at(psp));
    mov(dword_at(psp, 8), deep);
    mov(dword_at(psp, 4), middle);
    mov(dword_at(psp), top);
}

void body_rot() { rotate(edx, ebx, eax); }        // ( a b c -- b c a )
void body_minus_rot() { rotate(ebx, eax, edx); }  // ( a b c -- c a b )

void body_dswap() {  // ( a b c d -- c d a b )
    for (int32_t pair = 0; pair < 2; ++pair) {
        mov(eax, dword_at(psp, 4 * pair));
        mov(edx, dword_at(psp, 4 * pair + 8));
        mov(dword_at(psp, 4 * pair), edx);
        mov(dword_at(psp, 4 * pair + 8), eax);
    }
}

struct OrdinaryWord {
    const char* name;
    uint32_t takes;
    uint32_t grows;
    void (*body)();
    uint32_t code;
};

OrdinaryWord words[] = {
    {"ddup", 2, 2, body_ddup, 0},  {"tuck", 2, 1, body_tuck, 0},   {"rot", 3, 0, body_rot, 0},
    {"-rot", 3, 0, body_minus_rot, 0}, {"dswap", 4, 0, body_dswap, 0},
};

void compile_ordinary(const OrdinaryWord& w) {
    bool known = frame_known();
    uint32_t start = code_here_address();
    // EDX = the depth in bytes.
    mov_from_address(eax, KALVO_SYSVAR_ADDR(ActiveThreadNo));
    mov_scaled(edx, eax, KALVO_SYSVAR_ADDR(ParamStackTop));
    sub_reg(edx, psp);
    Patch fits;
    if (w.grows) {
        // takes cells at least, and the push leaves at most 15.
        sub(edx, int32_t(cell_size * w.takes));
        cmp_imm(edx, int32_t(param_stack_size - cell_size * (1 + w.grows + w.takes)));
        fits = jcc_forward(Cond::be, Width::rel8);
    } else {
        cmp_imm(edx, int32_t(cell_size * w.takes));
        fits = jcc_forward(Cond::ge, Width::rel8);
    }
    call(w.code);
    if (known) load_frame();
    uint32_t skip = code_here_address();
    jmp_over(0);
    patch(fits, code_here_address());
    w.body();
    rewrite_code_byte(skip + 1, uint8_t(code_here_address() - (skip + 2)));
    frame_kept(known);
    inline_call_made(start, w.code);
}

}  // namespace

void ordinary_words_install() {
    for (OrdinaryWord& w : words) w.code = run_time_word(w.name);
}

bool inline_ordinary_word(uint32_t target) {
    for (const OrdinaryWord& w : words) {
        if (w.code != target) continue;
        compile_ordinary(w);
        return true;
    }
    return false;
}

}  // namespace kalvo::optimiser
