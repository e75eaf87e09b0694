// The ordinary stack words ddup, tuck, rot, -rot and dswap, the
// second-stack words >r, r and r>, execute, mod and /mod, in line in the
// optimising tier (and `r r execute` at once). An
// ordinary word checks its cells and, when it leaves more than it took,
// the room after its push, in every mode; the tier makes the same tests in
// line (the depth in bytes from the running thread's stack top, the
// second stack's pointer against its top) and, where the word would fail,
// calls the word (compiler/optimiser/checked_in_line.h).
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/control_support.h"
#include "compiler/optimiser/checked_in_line.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/machine.h"
#include "kernel/running_thread.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

using namespace x86;

// EDX = the running thread's parameter-stack depth in bytes, from the
// thread's copy of its stack top (kernel/running_thread.h).
void depth_in_edx() {
    mov(edx, dword_at_address(running_param_top_address()));
    alu(Alu::sub, edx, psp);
}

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

// EAX = the running thread, EDX = its second-stack pointer; to `slow`
// unless the second stack holds `cells` cells (cells 0: unless it has room
// for one).
void second_stack_check(CheckedInLine& code, uint32_t cells) {
    mov(eax, dword_at_address(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    mov_scaled(edx, eax, KALVO_SYSVAR_ADDR(SecondStackPtr));
    mov_scaled(ebx, eax, KALVO_SYSVAR_ADDR(SecondStackTop));
    if (cells) {
        sub(ebx, int32_t(cell_size * cells));
        alu(Alu::cmp, edx, ebx);
        code.to_slow(Cond::a);
    } else {
        sub(ebx, int32_t(second_stack_size));
        alu(Alu::cmp, edx, ebx);
        code.to_slow(Cond::be);
    }
}

// The last check, the parameter stack's room for `pushes` more cells (EBX
// the depth in bytes), then the slow path's calls of `words`.
void param_room_check(CheckedInLine& code, uint32_t pushes, const uint32_t* words, uint32_t count) {
    mov(ebx, dword_at_address(running_param_top_address()));
    alu(Alu::sub, ebx, psp);
    alu(Alu::cmp, ebx, int32_t(param_stack_size - (1 + pushes) * cell_size));
    code.slow_path(Cond::be, words, count);
}

// >r ( x -- ) R( -- x ): a cell, then the second stack's room.
void compile_to_r(uint32_t word) {
    CheckedInLine code;
    depth_in_edx();
    alu(Alu::cmp, edx, int32_t(cell_size));
    code.to_slow(Cond::l);
    second_stack_check(code, 0);
    code.slow_path(Cond::a, word);
    mov(ebx, dword_at(psp));
    add(psp, 4);
    sub(edx, 4);
    mov(dword_at(edx, 0), ebx);
    store_scaled(eax, KALVO_SYSVAR_ADDR(SecondStackPtr), edx);
    code.done();
}

// r and r> ( -- x ): a cell on the second stack, then room for the push.
void compile_from_r(uint32_t word, bool pop) {
    CheckedInLine code;
    second_stack_check(code, 1);
    param_room_check(code, 1, &word, 1);
    mov(ebx, dword_at(edx, 0));
    if (pop) {
        add(edx, 4);
        store_scaled(eax, KALVO_SYSVAR_ADDR(SecondStackPtr), edx);
    }
    sub(psp, 4);
    mov(dword_at(psp), ebx);
    code.done();
}

uint32_t to_r_code = 0, r_fetch_code = 0, r_from_code = 0, execute_code = 0, mod_code = 0, slash_mod_code = 0;

// r r execute ( -- x ) R( x -- x ), x called: r's checks made once for
// both (a cell on the second stack, room for two pushes), execute's cell
// the one just pushed; the second push is the cell called. Where a check
// fails, the three words are called one by one and fail where they fail.
void compile_r_r_execute() {
    CheckedInLine code;
    second_stack_check(code, 1);
    const uint32_t words[] = {r_fetch_code, r_fetch_code, execute_code};
    param_room_check(code, 2, words, 3);
    mov(eax, dword_at(edx, 0));
    sub(psp, 4);
    mov(dword_at(psp), eax);
    call_reg(eax);
    code.done(true);
}

// execute ( xt -- ): a cell, then the call of xt, whose return address is
// the one that execute's jump leaves it.
void compile_execute(uint32_t word) {
    CheckedInLine code;
    depth_in_edx();
    alu(Alu::cmp, edx, int32_t(cell_size));
    code.slow_path(Cond::ge, word);
    mov(eax, dword_at(psp));
    add(psp, 4);
    call_reg(eax);
    code.done(true);
}

// mod ( a b -- rem ) and /mod ( a b -- rem quot ): two cells, and a divisor
// that cannot fault (neither 0 nor -1), for the division in line; the
// divide fault itself only ever strikes inside the word, whose report
// names the calls it names.
void compile_division(uint32_t word, bool quotient) {
    CheckedInLine code;
    depth_in_edx();
    alu(Alu::cmp, edx, int32_t(2 * cell_size));
    code.to_slow(Cond::l);
    mov(ebx, dword_at(psp));
    test_reg(ebx, ebx);
    code.to_slow(Cond::e);
    alu(Alu::cmp, ebx, -1);
    code.slow_path(Cond::ne, word);
    mov(eax, dword_at(psp, 4));
    cdq();
    idiv(ebx);
    if (quotient) {
        mov(dword_at(psp, 4), edx);
        mov(dword_at(psp), eax);
    } else {
        add(psp, 4);
        mov(dword_at(psp), edx);
    }
    code.done();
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
    CheckedInLine code;
    depth_in_edx();
    if (w.grows) {
        // takes cells at least, and the push leaves at most 15.
        sub(edx, int32_t(cell_size * w.takes));
        alu(Alu::cmp, edx, int32_t(param_stack_size - cell_size * (1 + w.grows + w.takes)));
        code.slow_path(Cond::be, w.code);
    } else {
        alu(Alu::cmp, edx, int32_t(cell_size * w.takes));
        code.slow_path(Cond::ge, w.code);
    }
    w.body();
    code.done();
}

}  // namespace

void ordinary_words_install() {
    for (OrdinaryWord& w : words) w.code = run_time_word(w.name);
    to_r_code = run_time_word(">r");
    r_fetch_code = run_time_word("r");
    r_from_code = run_time_word("r>");
    execute_code = run_time_word("execute");
    mod_code = run_time_word("mod");
    slash_mod_code = run_time_word("/mod");
}

bool inline_r_r_execute(uint32_t first, uint32_t second, uint32_t third) {
    if (first != r_fetch_code || second != r_fetch_code || third != execute_code) return false;
    compile_r_r_execute();
    return true;
}

bool inline_ordinary_word(uint32_t target) {
    if (target == execute_code) {
        compile_execute(target);
        return true;
    }
    if (target == mod_code || target == slash_mod_code) {
        compile_division(target, target == slash_mod_code);
        return true;
    }
    if (target == to_r_code) compile_to_r(target);
    else if (target == r_fetch_code) compile_from_r(target, false);
    else if (target == r_from_code) compile_from_r(target, true);
    if (target == to_r_code || target == r_fetch_code || target == r_from_code) return true;
    for (const OrdinaryWord& w : words) {
        if (w.code != target) continue;
        compile_ordinary(w);
        return true;
    }
    return false;
}

}  // namespace kalvo::optimiser
