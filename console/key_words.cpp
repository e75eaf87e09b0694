#include "console/key_words.h"

#include "files/dos_file_errors.h"

#include "console/keyboard_driver.h"
#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"
#include "kernel/thread_switch.h"
#include "platform/dos/dos_drive.h"
#include "platform/frontends/host_keyboard.h"

namespace kalvo {
namespace {

void push_checked(int32_t value) {
    push_param(value);
    check_overflow();
}

// A host key that waits reaches the FIFO only when asked for: a PC's
// keyboard interrupt would have put it there by now.
void poll_host_key() {
    ctrl_break_off();
    platform::kbd_wait_input_no_end(0);
    ctrl_break_restore();
}

}  // namespace

// While the FIFO is empty and other threads live, they run between the
// polls; alone, the thread waits for the key itself.

uint16_t key_yielding() {
    uint16_t code;
    while (!key_take(code)) {
        if (sys.NbThreadsRunning <= 1) return key_wait();
        poll_host_key();
        if (key_take(code)) break;
        yield_waiting_for_key();
    }
    return code;
}

void word_key() { push_param(key_yielding()); }

void word_key_query() {
    if (!key_available()) poll_host_key();
    push_checked(key_available() ? -1 : 0);
}
void word_shift_key() { push_checked(shift_state()); }
void word_ctrl_key() { push_checked(ctrl_state()); }
void word_alt_key() { push_checked(alt_state()); }

void word_key_indice() {
    check_params(1);
    param(0) = key_index_of(uint32_t(param(0)));
}

void word_key_state() {
    check_params(1);
    int32_t index = param(0);
    // The bound check of the key-state array: the processor's bound-range
    // exception, error 7.
    if (index < 0 || index >= key_records_max) raise_error(err_memory);
    param(0) = key_state(index);
}

void word_kbd_file() {
    check_params(1);
    uint32_t body = uint32_t(param(0));
    check_string(body);
    pop_param();
    const char* name = reinterpret_cast<const char*>(uintptr_t(body));
    uint16_t dos_error = 0;
    ctrl_break_off();
    KeyFileStatus status = load_key_table(name, dos_error);
    ctrl_break_restore();
    if (status == KeyFileStatus::open_failed) raise_error_text(file_error_of(dos_error), name);
    // A layout without every key name is no layout: the one in use stays.
    if (status == KeyFileStatus::bad_format || status == KeyFileStatus::name_missing)
        raise_error(err_bad_keyboard_file);
}

void push_fkey_code(int entry) { push_checked(named_key_code(entry, key_plain) & fkey_code_mask); }
void push_fkey_alt_code(int entry) { push_checked(named_key_code(entry, key_alt)); }

}  // namespace kalvo
