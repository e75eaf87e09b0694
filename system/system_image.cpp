/*
 * Generates the machine code of the built-in words into the system image and records where each
 * word's code starts and ends. generate_system_code sets the loop blocks, passes
 * emit_builtin_words to generate_system_image as the callback that adds the words, and resolves
 * the built-in calls last, once the code ranges are recorded. The emitter walks the word table in
 * order: a word with code of its own gets a newly aligned routine, while shared routines and
 * synonyms only record a range that belongs to other code.
 */
#include "system/system_image.h"

#include <cstring>

#include "compiler/loop_frames.h"
#include "dictionary/builtin_forward_calls.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "dictionary/word_name.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

// The routines that compiled loops call again and again start on a cache
// line of their own, so that none of their branches and returns straddles
// two lines; the others on 16 bytes, the processor's fetch block.
constexpr uint32_t cache_line = 64;
constexpr uint32_t fetch_block = 16;

const char* const hot_routines[] = {
    "i", "j", "k", "l", "m", "rt_do", "rt_enddo", "rt_+enddo", "rt_+uenddo", "rt_times", "rt_endtimes",
    "rt_make", "rt_+make", "rt_endmake", "rt_when", "rt_notwhen", "rt_case", "rt_of", "rt_endcase",
    "execute", ">r", "r>", "r", "rdup", "rdrop", "rswap", "rover", "ddup", "rot", "-rot", "tuck",
    "pick", "mod", "/mod", "abs", "fill", "bmove", "(bmove)", "depth",
};

bool hot(const char* name) {
    for (const char* h : hot_routines)
        if (std::strcmp(h, name) == 0) return true;
    return false;
}

void emit_builtin_words(SystemAsm& a) {
    emit_word_name_routines(a);
    for (int i = 0; i < builtin_word_count; ++i) {
        const BuiltinWord& w = builtin_words[i];
        if (w.impl == Impl::routine) {
            SharedRoutine id = SharedRoutine(w.param);
            set_builtin_template_code(i, shared_routine_start(id), shared_routine_end(id));
            continue;
        }
        if (w.impl == Impl::synonym) {
            // Copies what is recorded for entry w.param at this moment, so a synonym has to stand
            // after its target in the table.
            set_builtin_template_code(i, builtin_template_code(w.param), builtin_template_code_end(w.param));
            set_builtin_template_run_time(i, builtin_template_run_time(w.param));
            continue;
        }
        a.align(hot(w.name) ? cache_line : fetch_block);
        uint32_t start = a.here();
        switch (w.impl) {
            case Impl::machine: w.gen(a); break;
            case Impl::cxx: emit_cxx_stub(a, w.body); break;
            case Impl::variable:
                emit_variable_routine(a, w.param, builtin_variable_info[w.param].string);
                break;
            case Impl::constant: emit_constant_routine(a, w.param); break;
            case Impl::routine:
            case Impl::synonym: break;
        }
        // The recorded end is the routine's last byte, because here() is already one past it.
        set_builtin_template_code(i, start, a.here() - 1);
    }
}

}  // namespace

void generate_system_code() {
    set_loop_blocks(thread_loop_blocks());
    generate_system_image(emit_builtin_words);
    resolve_builtin_calls();
}

}  // namespace kalvo
