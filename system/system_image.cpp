#include "system/system_image.h"

#include "dictionary/builtin_forward_calls.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "dictionary/word_name.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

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
            set_builtin_template_code(i, builtin_template_code(w.param), builtin_template_code_end(w.param));
            set_builtin_template_run_time(i, builtin_template_run_time(w.param));
            continue;
        }
        a.align(4);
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
        set_builtin_template_code(i, start, a.here() - 1);
    }
}

}  // namespace

void generate_system_code() {
    generate_system_image(emit_builtin_words);
    resolve_builtin_calls();
}

}  // namespace kalvo
