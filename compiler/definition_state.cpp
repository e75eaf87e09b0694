#include "compiler/definition_state.h"

#include "compiler/exit_list.h"
#include "compiler/loop_frames.h"
#include "compiler/structures.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

AutomaticRelease automatic_release = nullptr;

}  // namespace

DefinitionFlags definition_flags;

void reset_definition_flags() {
    definition_flags = {};
    sys.LastAllotRecord = uint32_t(-1);
}

void reset_compiler_state() {
    reset_definition_flags();
    exit_list_reset();
    structures_reset();
    reset_all_thread_control();
}

void set_automatic_release(AutomaticRelease release) { automatic_release = release; }

bool compile_automatic_release() { return automatic_release && automatic_release(); }

}  // namespace kalvo
