// The code generator's core: the compiled forms of calls and literals, and
// of a word found in compile state. Its code goes out through the assembler
// of compiled code (compiler/asm/) into the code buffer, whose emitters the
// users of the generator get with it (compiler/code_buffer.h).
#pragma once
#include <cstdint>

#include "compiler/buffer/code_buffer.h"

namespace kalvo {

struct WordRecord;

// Where the code of the definition being compiled starts: the Code of the
// newest word of CurrentVoc (0 when that vocabulary is empty).
uint32_t definition_code_start();

// E8 rel32. target: a word's Code, or a built-in routine's load address
// plus RelocDelta.
void compile_call(uint32_t target);
// The literal push: sub psp,4; mov dword [psp],value (9 bytes).
void compile_literal(int32_t value);
// The interpreter's number in compile state: the literal push, with the
// call of ?StackOverflow between its two instructions while ?safe is on.
void compile_number(int32_t value);
// A found word that is neither immediate nor a defining word, in compile
// state: error 30 for a run-time word, 32 for a not-compilable one; then the
// cross-reference (non-System words), the call, and LastCallTarget.
void compile_found_word(uint32_t word_offset);

// The cross-reference index takes each compiled reference from the word
// being defined (caller) to a non-System word (callee); it owns the callee's
// Uses count. Until one is set, references are not recorded.
using CrossReferenceRecorder = void (*)(uint32_t caller_offset, uint32_t callee_offset);
void set_cross_reference_recorder(CrossReferenceRecorder recorder);
// A reference from the word being defined (the newest word of CurrentVoc)
// to callee, unless callee is a System word: a compiled call, a compiled
// ', a child's reference to its user defining word, the word that a
// compiled NewThread names.
void record_cross_reference(uint32_t callee_offset);

}  // namespace kalvo
