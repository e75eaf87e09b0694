// The emission points that the optimising tier (compiler/optimiser/, on with
// the command-line option -O) can take over. Each hook is empty until the
// tier installs itself; a point whose hook is empty, or whose hook declines,
// emits the default form. A hook that takes a point emits code with the
// same behaviour at every boundary a program can see.
#pragma once
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/operands.h"

namespace kalvo::tier {

struct Hooks {
    // `:` opened a definition; any branch target was marked (OptBarrier).
    void (*definition_opened)() = nullptr;
    void (*branch_target)() = nullptr;
    // ]] closed hex code: the tier assumes nothing about the registers.
    void (*hex_code_closed)() = nullptr;
    // dup (depth 0), over (1) or above (2) was just emitted from start to
    // HERE.
    void (*copy_pushed)(uint32_t start, uint32_t depth) = nullptr;
    // A general form about to pop its top operand into EAX: true when the
    // tier took back the push of EAX that was the last code instead.
    bool (*push_taken_back)() = nullptr;
    // The general form of + - and or xor (op) about to fold the top cell
    // into the one beneath: true when the tier emitted it.
    bool (*top_two_combined)(x86::Alu op) = nullptr;
    // A form about to load the cell at `offset` from ESI into EAX (0: the
    // top cell): true when the tier knows that EAX holds it at HERE, or
    // emitted its own load.
    bool (*cell_loaded)(int32_t offset) = nullptr;
    // begin is about to mark its loop start; a jump back to the start
    // `target` of a begin loop (again, until, repeat) is about to be
    // emitted.
    void (*begin_opened)() = nullptr;
    void (*jumping_back)(uint32_t target) = nullptr;
    // !, C! and W! (bytes 4, 1, 2) with the address in EAX, before its
    // move into the address register: the register to use (EBX unless the
    // tier says otherwise); then the store was emitted.
    x86::Reg (*store_address)(uint32_t bytes) = nullptr;
    void (*stored)() = nullptr;
    // The top cell was just stored from EAX (mov [esi],eax, the last code).
    void (*top_stored)() = nullptr;
    // + (subtract false) or - (true) with one literal about to change the
    // top cell: true when the tier emitted it.
    bool (*top_added)(int32_t value, bool subtract) = nullptr;
    // and, or, xor (op) with one literal about to change the top cell:
    // true when the tier emitted it.
    bool (*top_logic)(x86::Alu op, int32_t value) = nullptr;
    // swap and / in compile state: true when the tier emitted them.
    bool (*swap)() = nullptr;
    bool (*slash)() = nullptr;
    // A comparison was just emitted from start to HERE; the flag is true
    // unless `skip_when_false` holds after its compare. literal: the
    // one-literal form, comparing the top cell with value.
    void (*comparison)(uint32_t start, x86::Cond skip_when_false, bool literal, int32_t value) = nullptr;
    // if, while, until about to pop a flag: true when the tier fused the
    // comparison just emitted with the test; jump_when_false receives the
    // condition that the branch then takes (je for a plain flag).
    bool (*flag_test)(x86::Cond& jump_when_false) = nullptr;
    // do's call has been compiled and its loop start marked; the tier may
    // add code there, which the default loop ends then jump back to.
    void (*loop_entered)() = nullptr;
    // enddo (step 0) or +enddo (step 1) closing a do loop whose body starts
    // at position start: true when the tier emitted the loop's end.
    bool (*loop_closed)(uint32_t start, bool plus) = nullptr;
    // A call of a found word's code: true when the tier emitted it in line.
    bool (*call)(uint32_t target) = nullptr;
    // `;` is about to end the definition: a call that the tier compiled in
    // line as the last code becomes the call again, for the tail jump.
    void (*definition_closing)() = nullptr;
    // The interpreter, in compile state, found the word at word_offset (any
    // kind: compiled, immediate or defining), or compiled a number, or
    // something the tier does not follow (an automatic word's reference).
    void (*word_seen)(uint32_t word_offset) = nullptr;
    void (*number_seen)(int32_t value) = nullptr;
    void (*unknown_seen)() = nullptr;
    // The interpreter has dealt with a token (code that appears between
    // two tokens was written by something else).
    void (*token_done)() = nullptr;
};

extern Hooks hooks;

inline void notify(void (*hook)()) {
    if (hook) hook();
}

// lodsd, unless the tier takes back the push just compiled, whose value is
// still in EAX.
void pop_to_eax();

// mov eax,[esi + offset] (offset 0: the top cell), unless the tier knows
// that EAX holds it.
void load_cell(int32_t offset);
inline void load_top() { load_cell(0); }

// op [esi+4] with the top cell, which is popped (lodsd; op [esi],eax),
// unless the tier emits it.
void combine_top_two(x86::Alu op);

}  // namespace kalvo::tier
