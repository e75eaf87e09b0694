#include "compiler/codegen.h"

#include "compiler/compiled_checks.h"
#include "compiler/x86_asm.h"
#include "dictionary/dictionary.h"
#include "kernel/word_records.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

CrossReferenceRecorder cross_reference_recorder = nullptr;

// The bytes [address, address + n) may be written at CodeHere: they stay
// below the Data Dict Area and within the open definition's Size. The error
// leaves everything emitted so far in place, so the error routine's removal
// of the open definition gives back exactly that.
void check_room(uint32_t address, uint32_t n) {
    bool fits = uint64_t(address) + n <= sys.DataLow;
    const WordRecord* def = open_definition();
    if (fits && def) fits = uint64_t(address) + n - def->Code <= definition_size_max;
    if (fits) return;
    if (def) raise_error_text(err_allot_failed, def->Name);
    raise_error(err_allot_failed);
}

uint8_t* reserve(uint32_t n) {
    if (sys.EmitRedirect) {
        uint32_t at = sys.EmitRedirect;
        sys.EmitRedirect += n;
        return reinterpret_cast<uint8_t*>(uintptr_t(at));
    }
    uint32_t at = sys.CodeBase + sys.CodeHere;
    check_room(at, n);
    sys.CodeHere += n;
    return reinterpret_cast<uint8_t*>(uintptr_t(at));
}

}  // namespace

uint32_t code_here_address() { return sys.EmitRedirect ? sys.EmitRedirect : sys.CodeBase + sys.CodeHere; }

void emit_byte(uint8_t b) { *reserve(1) = b; }

void emit_word(uint16_t w) {
    uint8_t* p = reserve(2);
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

void emit_dword(uint32_t d) {
    uint8_t* p = reserve(4);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(d >> (8 * i));
}

void retract_code_to(uint32_t address) { sys.CodeHere = address - sys.CodeBase; }

uint32_t definition_code_start() {
    int32_t newest = voc_record(sys.CurrentVoc)->LastWord;
    return newest < 0 ? 0 : word_record(uint32_t(newest))->Code;
}

void compile_call(uint32_t target) { x86::call(target); }

void compile_literal(int32_t value) {
    x86::sub(x86::psp, 4);
    x86::mov(x86::dword_at(x86::psp), value);
}

void compile_number(int32_t value) {
    x86::sub(x86::psp, 4);
    compile_overflow_check();
    x86::mov(x86::dword_at(x86::psp), value);
}

void compile_found_word(uint32_t word_offset) {
    const WordRecord* w = word_record(word_offset);
    if (w->Attributes & attr::run_time) raise_error_text(err_run_time_compiled, w->Name);
    if (w->Attributes & attr::not_compilable) raise_error_text(err_not_compilable, w->Name);
    if (!(w->Attributes & attr::system) && cross_reference_recorder) {
        int32_t caller = voc_record(sys.CurrentVoc)->LastWord;
        if (caller >= 0) cross_reference_recorder(uint32_t(caller), word_offset);
    }
    compile_call(w->Code);
    sys.LastCallTarget = w->Code;
}

void set_cross_reference_recorder(CrossReferenceRecorder recorder) { cross_reference_recorder = recorder; }

}  // namespace kalvo
