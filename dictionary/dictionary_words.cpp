// execute and immediate.
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_words.h"
#include "input/scanner.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/machine.h"
#include "kernel/running_thread.h"
#include "kernel/state_checks.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {

void word_immediate() {
    require_compile_state();
    int32_t newest = int32_t(newest_word_of_current());
    if (newest != no_record) word_record(uint32_t(newest))->Attributes |= attr::immediate;
}

// The jump keeps execute's own return address on the return stack, so the
// called code returns straight to execute's caller. The check of the one
// cell is ?Stack1Param's, in line: its error is raised with the caller's
// return address on top, as the called check would leave it.
void gen_execute(SystemAsm& a) {
    using namespace Xbyak::util;
    Xbyak::Label underflow;
    a.mov(ecx, a.var(running_param_top_address()));
    a.sub(ecx, a.psp);
    a.cmp(ecx, int(cell_size));
    a.jl(underflow);
    a.lodsd();
    a.jmp(eax);
    a.L(underflow);
    a.mov(eax, int(err_stack_underflow));
    a.jmp_routine(system_routines().raise_error);
}

}  // namespace kalvo
