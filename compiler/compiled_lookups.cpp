#include "compiler/compiled_lookups.h"

#include <cstdint>

#include "compiler/codegen.h"
#include "compiler/definition_state.h"
#include "dictionary/dictionary.h"
#include "dictionary/word_name.h"
#include "input/scanner.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/state_checks.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {

void word_tick() { tick(parse_name()); }

void tick(const char* name) {
    uint32_t code, word;
    if (!find_word(name, code, word)) raise_error_text(err_word_not_defined, name);
    if (sys.State) {
        record_cross_reference(word);
        compile_literal(int32_t(code));
        return;
    }
    push_param(int32_t(code));
    check_overflow();
}

// A defining word's run-time part is reached from the child's call, so it
// wants the name of the caller's word: the child.
void word_word_name() {
    require_compile_state();
    uint32_t routine = definition_flags.does_seen ? word_name_of_caller_routine() : word_name_of_current_routine();
    if (routine == 0) raise_error(err_not_implemented);  // the routines were not emitted
    compile_call(relocated(routine));
}

}  // namespace kalvo
