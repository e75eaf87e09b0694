#include "system/call_trace.h"

#include "console/console_output.h"
#include "dictionary/dictionary.h"
#include "kernel/machine.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo {
namespace {

// The interpreter calls words through run_forth; its own call is named as
// the interpreter's main loop.
const char interpreter_name[] = "interpret";

bool in_code_dict_area(uint32_t address) {
    return address >= sys.CodeBase && address < sys.CodeBase + sys.CodeHere;
}

uint32_t cell_at(uint32_t address) { return *reinterpret_cast<const uint32_t*>(uintptr_t(address)); }

// Where the cells of the failing code end: the interpreter's call on its
// thread, else the return stack's top. While no Forth code runs on the
// interpreter's thread, the error came from the interpreter itself.
uint32_t trace_end(uint32_t thread, uint32_t rsp, uint32_t top) {
    if (thread != 0) return top;
    uint32_t entry = interpreter_entry_sp();
    if (entry == 0) return rsp;
    uint32_t interpreter_call = entry - cell_size;
    return interpreter_call >= rsp && entry <= top ? interpreter_call : rsp;
}

void print_cell(uint32_t value) {
    int32_t word = in_code_dict_area(value) ? word_containing(value) : -1;
    if (word >= 0) console_type(word_record(uint32_t(word))->Name);
    else console_print_hex8(value);
    console_emit(' ');
}

}  // namespace

void print_call_trace(uint32_t thread, uint32_t rsp) {
    uint32_t top = sys.ReturnStackTop[thread];
    if (rsp < top - return_stack_size || rsp > top || rsp % cell_size != 0) return;
    uint32_t end = trace_end(thread, rsp, top);
    bool interpreter = thread == 0;
    if (rsp < end ? !in_code_dict_area(cell_at(rsp)) : !interpreter) return;
    // A C++ word body that runs Forth code again leaves run_forth's return
    // address between the two stretches of calls: no word's, not shown.
    uint32_t run_forth_return = relocated(system_routines().forth_return);
    console_message("Calls: ");
    for (uint32_t p = rsp; p < end; p += cell_size) {
        uint32_t value = cell_at(p);
        if (value != run_forth_return) print_cell(value);
    }
    if (interpreter) {
        console_type(interpreter_name);
        console_emit(' ');
    }
    console_cr();
}

}  // namespace kalvo
