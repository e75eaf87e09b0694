/*
 * Holds the open definition's flags and puts the compiler's scattered state back to empty in one
 * call.
 */
#include "compiler/definition_state.h"

#include "compiler/automatic_words.h"
#include "compiler/exit_list.h"
#include "compiler/loop_frames.h"
#include "compiler/structures.h"
#include "kernel/errors.h"
#include "kernel/system_vars.h"

namespace kalvo {

DefinitionFlags definition_flags;

void reset_definition_flags() {
    definition_flags = {};
    sys.LastAllotRecord = uint32_t(-1);
}

void reset_compiler_state() {
    reset_definition_flags();
    automatic_words_reset();
    empty_held_sites();
    exit_list_reset();
    structures_reset();
    reset_all_thread_control();
}

// Passes without build_seen, and again once does_seen is set, so ordinary definitions and run-time
// parts are unaffected.
void refuse_in_build_part() {
    if (definition_flags.build_seen && !definition_flags.does_seen) raise_error(err_build_allot_does);
}

}  // namespace kalvo
