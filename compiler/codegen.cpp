/*
 * Compiles calls, literals and found words into the code buffer through the x86 emitters. A found
 * word passes its attribute checks, is reported to the cross-reference recorder, and then becomes
 * either a call or whatever the tier hook emits in its place. The word being defined is taken to
 * be the newest of CurrentVoc.
 */
#include "compiler/codegen.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/moves.h"
#include "compiler/compiled_checks.h"
#include "compiler/tier_hooks.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

CrossReferenceRecorder cross_reference_recorder = nullptr;

}  // namespace

uint32_t definition_code_start() {
    int32_t newest = voc_record(sys.CurrentVoc)->LastWord;
    // A negative LastWord marks an empty vocabulary and must not be used as a record offset.
    return newest < 0 ? 0 : word_record(uint32_t(newest))->Code;
}

void compile_call(uint32_t target) { x86::call(target); }

void compile_literal(int32_t value) {
    x86::sub(x86::psp, 4);
    x86::mov(x86::dword_at(x86::psp), value);
}

void compile_number(int32_t value) {
    x86::sub(x86::psp, 4);
    // Runs with psp already lowered but before the store, so the new cell is checked before it is
    // written.
    compile_overflow_check();
    x86::mov(x86::dword_at(x86::psp), value);
}

void compile_found_word(uint32_t word_offset) {
    const WordRecord* w = word_record(word_offset);
    if (w->Attributes & attr::run_time) raise_error_text(err_run_time_compiled, w->Name);
    if (w->Attributes & attr::not_compilable) raise_error_text(err_not_compilable, w->Name);
    // Comes after both refusals, so a refused word leaves no reference.
    record_cross_reference(word_offset);
    // The tier may compile the word in line instead (and gives the call
    // back at `;` when the definition ends with it).
    if (!tier::hooks.call || !tier::hooks.call(w->Code)) compile_call(w->Code);
    // Set even when the hook compiled the word in line and no call was emitted.
    sys.LastCallTarget = w->Code;
}

void set_cross_reference_recorder(CrossReferenceRecorder recorder) { cross_reference_recorder = recorder; }

void record_cross_reference(uint32_t callee_offset) {
    if ((word_record(callee_offset)->Attributes & attr::system) || !cross_reference_recorder) return;
    int32_t caller = voc_record(sys.CurrentVoc)->LastWord;
    if (caller >= 0) cross_reference_recorder(uint32_t(caller), callee_offset);
}

}  // namespace kalvo
