/*
 * Opens and closes colon definitions and switches between executing and compiling. The colon word
 * creates a header, resets the per-definition state and enters compile state; later words append
 * code at HERE until the semicolon resolves the exits, emits the epilogue, records the size and
 * returns to execute state. Exit jumps wait on the exit list in between, as offsets from CodeBase.
 * Errors are raised through the state checks, so a word used in the wrong state stops before it
 * changes anything here.
 */
#include "compiler/colon_words.h"

#include "compiler/asm/branches.h"
#include "compiler/asm/emitted_code.h"
#include "compiler/asm/moves.h"
#include "compiler/automatic_words.h"
#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "compiler/definition_state.h"
#include "compiler/dual_mode.h"
#include "compiler/exit_list.h"
#include "compiler/structures.h"
#include "compiler/tier_hooks.h"
#include "dictionary/dictionary.h"
#include "input/scanner.h"
#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/machine.h"
#include "kernel/state_checks.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

constexpr uint8_t hex_mode_open = 0xFF;

// Every exit jump, the most recent first, lands at HERE: the epilogue.
void resolve_exits() {
    // Taken once before the loop: a shortened jump is padded with nops to its old length, so HERE
    // does not move.
    uint32_t target = sys.CodeBase + sys.CodeHere;
    while (exit_list_count()) {
        x86::Patch jump{sys.CodeBase + exit_list_take(), x86::Width::rel32};
        if (!x86::shorten(jump, target)) x86::patch(jump, target);
    }
}

// A definition that ends with a call of the word compiled last, and whose
// epilogue is empty, jumps there instead: the callee's return is its own.
bool make_tail_call(const WordRecord& def) {
    // A definition shorter than one call cannot end with one, and the size test keeps the read of
    // the last bytes inside it. LastCallTarget is 0 when the final call must stay a call, as after
    // `then`.
    uint32_t here = sys.CodeBase + sys.CodeHere;
    if (sys.LastCallTarget == 0 || here - def.Code < x86::near_call_size) return false;
    uint32_t call = here - x86::near_call_size, target;
    // The decoded target must also match the recorded one, so bytes that merely look like a call
    // are not rewritten.
    if (!x86::is_near_call(call, target) || target != sys.LastCallTarget) return false;
    x86::call_to_jump(call);
    return true;
}

}  // namespace

void word_colon() {
    require_execute_state();
    // Held off until `;`; an error in between resets the counter.
    ctrl_break_off();
    uint32_t word = create_header();
    sys.DefWord = word;
    sys.LastCallTarget = 0;
    sys.State = state_compile;
    sys.OptBarrier = 0;
    tier::notify(tier::hooks.definition_opened);
    reset_definition_flags();
    WordRecord* w = word_record(word);
    w->Creator = 0;
    w->Attributes |= attr::colon | attr::smudge;
}

void word_semicolon() {
    require_compile_state();
    // These checks come before any epilogue code is emitted or any exit is resolved.
    check_structures_closed();
    const DefinitionFlags& f = definition_flags;
    if (f.build_seen && !(f.allot_seen && f.does_seen)) raise_error(err_build_allot_does);
    if (sys.HexMode) raise_error(err_hex_not_closed);
    WordRecord* def = open_definition();
    if (!def) raise_error(err_bad_brackets);

    tier::notify(tier::hooks.definition_closing);
    // Read first, because resolve_exits empties the list.
    bool has_exit = exit_list_count() != 0;
    resolve_exits();
    bool epilogue = compile_automatic_release();
    if (definition_flags.local_frame) {
        x86::leave();
        definition_flags.local_frame = 0;
        epilogue = true;
    }
    // An exit jump lands at this point, so a `ret` must stand here even when the body ends with a
    // call.
    if (has_exit || epilogue || !make_tail_call(*def)) x86::ret();
    while ((sys.CodeBase + sys.CodeHere) % cell_size) x86::nop();

    // Measured after the padding: from an aligned start, 10 bytes of code plus 2 nops give Size 12
    // and CodeEnd at start + 11.
    uint32_t end = sys.CodeBase + sys.CodeHere;
    def->Size = uint16_t(end - def->Code);
    def->CodeEnd = end - 1;
    def->Attributes &= uint8_t(~attr::smudge);
    sys.DefWord = 0;
    sys.State = state_execute;
    ctrl_break_restore();
}

// DefWord stays set, so the definition remains open for `]` to resume.
void word_left_bracket() {
    require_compile_state();
    sys.State = state_execute;
}

void word_right_bracket() {
    require_execute_state();
    if (!open_definition()) raise_error(err_bad_brackets);
    sys.State = state_compile;
}

void word_literal() {
    require_compile_state();
    check_params(1);
    compile_literal(pop_param());
}

void word_compile() {
    require_compile_state();
    const char* name = parse_name();
    uint32_t code, word;
    if (!find_word(name, code, word)) raise_error_text(err_word_not_defined, name);
    uint8_t attributes = word_record(word)->Attributes;
    // Only immediate words are accepted: they would otherwise run at once instead of being
    // compiled as a call.
    if (!(attributes & attr::immediate)) raise_error_text(err_compile_not_immediate, name);
    if (attributes & attr::system) raise_error_text(err_not_compilable, name);
    compile_call(code);
}

void word_exit() {
    require_compile_state();
    refuse_in_build_part();
    // Checked before the jump is emitted, so a full list leaves no unresolved jump in the code.
    exit_list_check_room();
    exit_list_add(x86::jmp_forward().at - sys.CodeBase);
}

void word_query_compile() { require_compile_state(); }
void word_query_execute() { require_execute_state(); }

void word_open_hex() {
    require_compile_state();
    if (sys.HexMode) raise_error(err_hex_open);
    sys.HexMode = hex_mode_open;
}

void word_close_hex() {
    require_compile_state();
    if (!sys.HexMode) raise_error(err_hex_not_open);
    sys.HexMode = 0;
    tier::notify(tier::hooks.hex_code_closed);
}

namespace {

void execute_word_size(SystemAsm& a) {
    a.push_param(int32_t(cell_size));
    a.call_routine(system_routines().stack_overflow);
    a.ret();
}

}  // namespace

void gen_word_size(SystemAsm& a) { emit_dual_mode_routine(a, execute_word_size, compile_word_size); }

void compile_word_size() {
    compile_literal(int32_t(cell_size));
    compile_overflow_check();
}

}  // namespace kalvo
