#include "threads/thread_words.h"

#include "compiler/codegen.h"
#include "compiler/control_support.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_setup.h"
#include "input/scanner.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/state_checks.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "threads/thread_table.h"

namespace kalvo {
namespace {

void emit_push_variable(SystemAsm& a, uint32_t address) {
    a.mov(Xbyak::util::eax, a.var(address));
    a.push_param(Xbyak::util::eax);
    a.call_routine(system_routines().stack_overflow);
    a.ret();
}

}  // namespace

void gen_nb_threads(SystemAsm& a) { emit_push_variable(a, KALVO_SYSVAR_ADDR(NbThreadsRunning)); }
void gen_active_thread(SystemAsm& a) { emit_push_variable(a, KALVO_SYSVAR_ADDR(ActiveThreadNo)); }

void word_end_thread() {
    if (sys.ActiveThreadNo != 0) end_running_thread();
}

void word_kill_thread() {
    check_params(1);
    int32_t t = pop_param();
    if (t < 1 || t >= max_threads || !sys.ThreadLive[t]) return;
    if (uint32_t(t) == sys.ActiveThreadNo) end_running_thread();
    end_thread_slot(uint32_t(t));
}

// The cell after the call holds the word's code address relative to
// CodeBase; the call returns after it. The parameters stay where they are:
// the new thread gets copies, and the slot number takes n's place.
void word_rt_new_thread() {
    auto* return_address = reinterpret_cast<uint32_t*>(uintptr_t(sys.ForthReturnSp));
    uint32_t cell = *return_address;
    *return_address += cell_size;
    check_params(1);
    int32_t n = param(0);
    // The cells to copy must be there: a count beyond them would read past
    // the stack's top.
    if (n < 0 || uint32_t(n) >= param_depth()) raise_error(err_stack_underflow);
    uint32_t code = sys.CodeBase + *reinterpret_cast<const uint32_t*>(uintptr_t(cell));
    param(0) = start_thread(code, &param(1), uint32_t(n));
}

void word_new_thread() {
    require_compile_state();
    const char* name = parse_name();
    uint32_t code, word;
    if (!find_word(name, code, word)) raise_error_text(err_word_not_defined, name);
    static const int rt_index = builtin_index("rt_NewThread");
    compile_call(builtin_template_code(rt_index) + sys.RelocDelta);
    emit_dword(code - sys.CodeBase);
    record_cross_reference(word);
    // The cell is no call and no literal: the end of the definition must
    // not become a jump, and no folding may look back across it.
    sys.LastCallTarget = 0;
    mark_branch_target();
}

}  // namespace kalvo
