// The code generator's core: the emission point in the Code Dict Area, the
// emitters every piece of compiled code goes through, and the compiled forms
// of calls and literals.
//
// Code is emitted at CodeBase + CodeHere, which advances, or, while
// EmitRedirect is non-zero, at that address, which advances instead (the
// patching of code compiled earlier). Emission at CodeHere is refused with
// error 43 when it would reach the Data Dict Area (DataLow), or make the open
// definition longer than its word record's 16-bit Size can say.
#pragma once
#include <cstdint>

namespace kalvo {

struct WordRecord;

// The largest code of one definition: its Size field is 16 bits wide.
constexpr uint32_t definition_size_max = 0xFFFF;

uint32_t code_here_address();
void emit_byte(uint8_t b);
void emit_word(uint16_t w);   // little-endian
void emit_dword(uint32_t d);  // little-endian

// Moves CodeHere back to address, which lies in the code just emitted (the
// literal folder removing a push it recognised).
void retract_code_to(uint32_t address);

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

}  // namespace kalvo
