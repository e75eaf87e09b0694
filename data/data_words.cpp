/*
 * Binds the data area's operations to the parameter stack and to the forget services, keeping no
 * state of its own.
 */
#include "data/data_words.h"

#include "data/data_dictionary.h"
#include "dictionary/dictionary.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"

namespace kalvo {

using namespace Xbyak::util;

void gen_data_salvage(SystemAsm& a) {
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(DataSalvageCount)));
    a.push_param(eax);
    a.jmp_routine(system_routines().stack_overflow);
}

void word_dust() { dust(); }

void word_unallot() {
    check_params(1);
    unallot(uint32_t(pop_param()));
}

void release_data_no_longer_needed() {
    // Marked blocks go first; releasing the automatic ones may mark more, whose gaps the second
    // dust closes.
    dust();
    release_automatic_data();
    dust();
}

void install_data_dictionary() {
    set_forget_services({&dust, &release_automatic_data, &release_word_data});
    sys.LastAllotRecord = uint32_t(-1);
    forget_record_caches();
}

}  // namespace kalvo
