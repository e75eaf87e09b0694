#include "system/error_routine.h"

#include "console/console_output.h"
#include "console/keyboard_driver.h"
#include "data/data_dictionary.h"
#include "dictionary/dictionary.h"
#if !KALVO_RUNTIME_EDITION
#include "editor/editor_session.h"
#include "editor/editor_words.h"
#include "editor/file_names.h"
#endif
#include "input/load_files.h"
#include "kernel/builtin_variables.h"
#include "kernel/error_table.h"
#include "kernel/machine.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"
#include "platform/devices/irq.h"
#include "platform/frontends/console_frontend.h"
#include "platform/process/host_exit.h"
#include "system/call_trace.h"
#include "system/quit.h"
#include "tools/stack_display.h"

namespace kalvo {
namespace {

// Runs of the routine not yet ended by the restart of quit. Forgetting the
// open definition may raise error 92, which a second run reports; a fault
// inside a report must not repeat for ever, so a third run reports only its
// message.
int runs = 0;
constexpr int full_report_runs = 2;

uint32_t running_thread() {
    uint32_t t = sys.ActiveThreadNo;
    return t < uint32_t(max_threads) ? t : 0;
}

// Step 3: the word being defined, if it carries Smudge (which is cleared),
// else -1.
int32_t take_open_definition() {
    uint32_t w = sys.DefWord;
    if (w == uint32_t(-1) || w % sizeof(WordRecord) != 0 || w >= sys.NiaUsed) return -1;
    WordRecord* r = word_record(w);
    if (!(r->Attributes & attr::smudge)) return -1;
    r->Attributes &= uint8_t(~attr::smudge);
    return int32_t(w);
}

// Step 4.
void print_live_threads() {
    if (sys.NbThreadsRunning <= 1) return;
    console_message("Threads running: ");
    for (int t = 0; t < max_threads; ++t) {
        if (sys.ThreadLive[t] != 0xFF) continue;
        console_print_number(t);
        console_emit(' ');
    }
    console_cr();
}

// Step 6: the failing stack when its pointer lies within the running
// thread's stack, else thread 0's (now empty) stack.
void show_failing_stack(uint32_t thread, uint32_t psp) {
    uint32_t top = sys.ParamStackTop[thread];
    if (psp >= top - param_stack_size && psp <= top) print_stack(psp, top);
    else print_stack(sys.ParamStackTop[0], sys.ParamStackTop[0]);
    console_cr();
}

// The innermost load file's place, for the offer of step 13.
LoadPlace failing_place;

// Step 9.
bool close_load_files() {
    if (sys.LoadDepth == 0) return false;
    LoadPlace& place = failing_place;
    if (!close_all_load_files(place)) return false;
    console_message("File: ");
    console_type(place.name);
    console_message("  Line: ");
    console_print_number(int32_t(place.line));
    console_message("  Col: ");
    console_print_number(int32_t(place.column));
    console_cr();
    return true;
}

// Step 10.
void print_message_line(const ErrorRequest& r) {
    if (r.user) {
        console_type(r.text);
        console_emit(' ');
        return;
    }
    if (r.text) {
        console_type(r.text);
        console_message(r.line ? " " : " : ");
    }
    if (r.line) {
        console_message("(line #");
        console_print_number(int32_t(r.line));
        console_message(") : ");
    }
    console_type(table_message(error_table(), r.number));
}

// Step 11: the open definition's code so far becomes its Size, then the
// word is forgotten, which gives its code space back.
void remove_open_definition(int32_t word) {
    if (word < 0) return;
    WordRecord* r = word_record(uint32_t(word));
    uint32_t here = sys.CodeBase + sys.CodeHere;
    uint32_t size = here > r->Code ? here - r->Code : 0;
    constexpr uint32_t size_field_max = 0xFFFF;  // Size is a 16-bit field
    r->Size = uint16_t(size < size_field_max ? size : size_field_max);
    r->CodeEnd = r->Code + size - 1;
    sys.DefWord = uint32_t(-1);
    forget_from(uint32_t(word));
}

// Step 12: dust, release-automatic-data, dust.
void release_data_after_error() { release_data_no_longer_needed(); }

// Step 13: the editor is offered at the error's place when the file is open
// in one of its buffers; Enter opens it there, Escape goes back to quit.
void offer_editor() {
#if !KALVO_RUNTIME_EDITION
    int k = editor::buffer_of_file(failing_place.name);
    if (k < 0) return;
    console_message("\r\nPress (CR) to edit file or (ESC) to return to interpret ");
    constexpr uint16_t key_escape = 0x1B, key_enter = 0x0D;
    for (uint16_t code = key_wait(); code != key_enter; code = key_wait())
        if (code == key_escape) return;
    const LoadPlace& at = failing_place;
    editor::edit_at(k, at.line > 0 ? at.line - 1 : 0, at.column > 0 ? at.column - 1 : 0);
    word_ed();
#endif
}

[[noreturn]] void restart_quit() {
    runs = 0;
    restart_on_system_stack(&quit);
}

[[noreturn]] void report_briefly(const ErrorRequest& r) {
    console_cr();
    print_message_line(r);
    reset_stacks();
    sys.LoadDepth = 0;
    restart_quit();
}

}  // namespace

void error_routine(const ErrorRequest& r, FailingPosition at) {
    // 1. No break interrupts the report; quit clears the counter again.
    sys.BreakCounter = 1;
    sys.BreakPending = 0;
    platform::irq_reset_delivery();
    platform::note_error_reported();
    platform::console_output_is(platform::ConsoleOutput::report);
    if (++runs > full_report_runs) report_briefly(r);
    // 2. The data-directory register is reloaded from DdirArea by every
    // entry into Forth code; here the parameter stack becomes thread 0's.
    uint32_t thread = running_thread();
    sys.ForthParamSp = sys.ParamStackTop[0];
    // 3.
    int32_t open_definition = take_open_definition();
    // 4.
    console_cr();
    print_live_threads();
    // 5.
    variable_cell(var_base) = 10;
    if (thread != 0) {
        console_message("Active thread was thread #");
        console_print_number(int32_t(thread));
        console_cr();
    }
    // 6.
    show_failing_stack(thread, at.psp);
    // 7.
    print_call_trace(thread, at.rsp);
    // 8.
    sys.ForthReturnSp = sys.ReturnStackTop[0];
    if (thread != 0) {
        console_message("Thread #");
        console_print_number(int32_t(thread));
        console_cr();
    }
    reset_stacks();
    sys.ShutdownFlag = 0;
    // 9.
    bool files_were_open = close_load_files();
    // 10.
    print_message_line(r);
    // 11.
    remove_open_definition(open_definition);
    // 12.
    release_data_after_error();
    // 13.
    if (files_were_open) {
        sys.LoadDepth = 0;
        offer_editor();
    }
    // 14.
    restart_quit();
}

void install_error_routine() { set_error_routine(&error_routine); }

}  // namespace kalvo
