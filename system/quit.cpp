/*
 * Brings the interpreter back to a known state and then hands control to the main loop or to the
 * turnkey application. Parameter values are kept across this, moved to thread 0 if another thread
 * was running, while the return stack and second stacks are emptied. An error empties the
 * parameter stack beforehand through reset_stacks.
 */
#include "system/quit.h"

#include "compiler/definition_state.h"
#include "console/console_output.h"
#include "console/pictured_output.h"
#include "data/data_dictionary.h"
#include "data/dynamic_words.h"
#include "input/load_files.h"
#include "kernel/allocation.h"
#include "kernel/builtin_variables.h"
#include "kernel/config_block.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "system/bye_words.h"
#include "system/interpreter.h"
#include "threads/thread_table.h"
#include "turnkey/turnkey_loader.h"

namespace kalvo {
namespace {

#if KALVO_RUNTIME_EDITION
const char startup_script[] = "\\KALVO\\STARTUPT.FTH";
#else
const char startup_script[] = "\\KALVO\\STARTUP.FTH";
#endif

}  // namespace

void reset_threads() { stop_other_threads(); }

void reset_stacks() {
    reset_threads();
    for (int t = 0; t < max_threads; ++t) sys.SecondStackPtr[t] = sys.SecondStackTop[t];
    sys.ForthParamSp = sys.ParamStackTop[0];
    sys.ForthReturnSp = sys.ReturnStackTop[0];
}

void print_banner() {
    // The month comes from $month's table (index 3 gives "Apr").
    console_cr();
    console_message("KALVO v0.49.a Apr-18-1996");
    console_cr();
#if KALVO_RUNTIME_EDITION
    console_message("   Turnkey edition (no editor, no on-line help, ...)\r\n");
#endif
    console_message("Memory free: ");
    // Code grows up from CodeBase and data down from AreaTop; the gap between them is free. With a
    // 1000-byte area, 200 of code and 50 of data, 750 remain.
    console_print_decimal(int32_t(sys.AreaTop - sys.DataUsed - (sys.CodeBase + sys.CodeHere)));
    console_message(" bytes\r\n(Lomem free: ");
    console_print_decimal(int32_t(free_low_memory()));
    console_message(")");
    console_cr();
}

void word_quit() { restart_on_system_stack(&quit); }

void quit() {
    if (sys.ApplicationRanFlag) word_bye();
    release_data_no_longer_needed();
    sys.ForthReturnSp = sys.ReturnStackTop[0];
    if (sys.ActiveThreadNo != 0) {
        // The values of the thread that was running survive on thread 0's
        // stack, at the same depth.
        uint32_t depth = sys.ParamStackTop[sys.ActiveThreadNo] - sys.ForthParamSp;
        // The stack grows downwards, so three cells give a depth of 12. A pointer above the top
        // wraps to a huge unsigned number and, like any excessive depth, counts as empty.
        if (depth > param_stack_size) depth = 0;
        auto* from = reinterpret_cast<const uint8_t*>(uintptr_t(sys.ForthParamSp));
        auto* to = reinterpret_cast<uint8_t*>(uintptr_t(sys.ParamStackTop[0] - depth));
        for (uint32_t i = 0; i < depth; ++i) to[i] = from[i];
        sys.ForthParamSp = sys.ParamStackTop[0] - depth;
    }
    reset_threads();
    for (int t = 0; t < max_threads; ++t) sys.SecondStackPtr[t] = sys.SecondStackTop[t];
    sys.State = 0;
    sys.CommentDepth = 0;
    sys.SkipLine = 0;
    sys.HexMode = 0;
    sys.EmitRedirect = 0;
    reset_dynamic_flags();
    reset_compiler_state();
    reset_pictured_output();
    if (!sys.StartupScriptFlag && !turnkey_flag()) {
        // Set before loading, because an error in the script restarts quit, which would otherwise
        // load it again.
        sys.StartupScriptFlag = 0xFF;
        load_file(startup_script);
    }
    // The error routine raises this counter to hold breaks off during its report; a break still
    // pending is dropped here.
    sys.BreakCounter = 0;
    sys.BreakPending = 0;
    if (turnkey_flag()) {
        run_turnkey_application();
        word_bye();
    }
    interpret();
}

}  // namespace kalvo
