// execute and immediate.
#include "dictionary/dictionary.h"
#include "dictionary/dictionary_words.h"
#include "input/scanner.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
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
// called code returns straight to execute's caller.
void gen_execute(SystemAsm& a) {
    using namespace Xbyak::util;
    a.call_routine(system_routines().stack_params[1]);
    a.mov(eax, dword[a.psp]);
    a.add(a.psp, 4);
    a.jmp(eax);
}

}  // namespace kalvo
