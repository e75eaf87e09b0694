#include "compiler/defining_words.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/branches.h"
#include "compiler/asm/emitted_code.h"
#include "compiler/asm/moves.h"
#include "compiler/automatic_words.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/definition_state.h"
#include "compiler/control_support.h"
#include "dictionary/dictionary.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/machine.h"
#include "kernel/state_checks.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

constexpr uint32_t run_time_field = 48;  // RunTime's offset in a word record

uint32_t& code_cell(uint32_t address) { return *reinterpret_cast<uint32_t*>(uintptr_t(address)); }

// The open colon definition; `;`'s error when there is none.
WordRecord& definition() {
    require_compile_state();
    WordRecord* def = open_definition();
    if (!def) raise_error(err_bad_brackets);
    return *def;
}

// The head's first two instructions: the address of offset 5 pushed, then
// moved on to offset 21.
void emit_head_start() {
    compile_call(code_here_address() + x86::near_call_size);
    x86::alu(x86::Alu::add, x86::dword_at(x86::rsp), int32_t(child_head_size - x86::near_call_size));
}

}  // namespace

void emit_child_head(uint32_t record) {
    emit_head_start();
    // User records lie from 608 on: the displacement is always a dword.
    x86::mov(x86::eax, x86::dword_at(x86::ddir, int32_t(record + data_record_addr_offset)));
    x86::sub(x86::psp, 4);
    x86::mov(x86::dword_at(x86::psp), x86::eax);
    x86::ret();
}

namespace {

// The child being built, the open definition of the interpreter's path,
// ends here: padded, its Size and CodeEnd set, visible.
void end_child() {
    WordRecord* child = open_definition();
    if (!child) raise_error(err_bad_brackets);
    while (code_here_address() % cell_size) x86::nop();
    uint32_t end = code_here_address();
    child->Size = uint16_t(end - child->Code);
    child->CodeEnd = end - 1;
    child->Attributes &= uint8_t(~attr::smudge);
    sys.DefWord = 0;
}

void finish_child(uint32_t run_time) {
    compile_call(run_time);
    x86::ret();
    end_child();
}

}  // namespace

void word_build() {
    WordRecord& def = definition();
    if (def.Attributes & attr::defining) raise_error(err_build_twice);
    if (code_here_address() != def.Code) raise_error(err_build_not_first);
    def.Attributes |= attr::defining;
    definition_flags.build_seen = 1;
}

void word_does() {
    WordRecord& def = definition();
    if (!definition_flags.build_seen) raise_error(err_build_missing);
    if (definition_flags.does_seen) raise_error(err_does_twice);
    definition_flags.does_seen = 1;
    compile_call(run_time_word("rt_does>"));
    def.RunTime = code_here_address() + cell_size;
    emit_dword(sys.DefWord + run_time_field);
}

// On entry the machine stack holds, on top, the return into the build
// part, which is the address of its inline reference, and below it the
// return from the build part: the interpreter's own return point when the
// interpreter applied the defining word, else the compiled code of an
// automatic word's site, whose record cache follows the call. A dynamic
// variable's allocation (alloc) runs the build part too, with the head
// emitted over the stub; its tail stays.
void word_rt_does() {
    uint32_t rsp = sys.ForthReturnSp;
    uint32_t reference = code_cell(rsp);
    uint32_t& caller = code_cell(rsp + cell_size);
    sys.ForthReturnSp = rsp + cell_size;  // the run-time part is skipped
    if (sys.AllocRequest) {  // the build part rewrote a dynamic variable's head
        sys.AllocRequest = 0;
        sys.EmitRedirect = 0;
        return;
    }
    if (caller == relocated(system_routines().forth_return)) {
        finish_child(code_cell(sys.NiaArea + code_cell(reference)));
        return;
    }
    note_held_site(caller);
    caller += cell_size;
}

void emit_dynamic_stub(uint32_t defining_word) {
    const WordRecord& creator = *word_record(defining_word);
    uint32_t build_part = creator.Code - sys.CodeBase;
    emit_head_start();
    compile_call(run_time_word("rt_DynVarNotAll"));
    emit_dword(build_part);
    for (int n = 0; n < 3; ++n) x86::nop();
    compile_call(run_time_word("rt_isDynVarAlAll"));
    x86::jmp(creator.RunTime);
    emit_dword(build_part);
    end_child();
}

void apply_defining_word(uint32_t defining_word) {
    uint32_t child = create_header();
    WordRecord* w = word_record(child);
    w->Creator = defining_word;
    w->Attributes |= attr::smudge;
    sys.DefWord = child;
    record_cross_reference(defining_word);
    if (sys.DynamicPending) {
        sys.DynamicPending = 0;
        emit_dynamic_stub(defining_word);
        return;
    }
    run_forth(word_record(defining_word)->Code);
    // A build part that left before its rt_does> (an exit in it) made no
    // tail: the child goes with the error.
    if (open_definition()) raise_error(err_build_allot_does);
}

}  // namespace kalvo
