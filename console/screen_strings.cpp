#include "console/screen_strings.h"

#include "console/console_output.h"
#include "console/video_services.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"
#include "platform/process/process.h"

namespace kalvo {
namespace {

constexpr uint32_t staging_buffer_size = staging_buffer_chars + 1;
static_assert(staging_buffer_size <= kalvo::platform::program_low_data_size);

// The staging buffer lies in the program's own low data, below 1 MB.
char* staging_buffer() { return reinterpret_cast<char*>(uintptr_t(platform::program_low_data_linear)); }

// A text copied where the BIOS reads it, with its length. Staging reads
// the text, so the words stage before their arguments leave the stack: a
// fault then reports them.
struct Staged {
    uint32_t text, length;
};

Staged stage(uint32_t addr) {
    uint32_t text = staged_text(addr);
    return Staged{text, text_length(text)};
}

void write_here(Staged s, uint8_t attr, bool move_cursor) {
    ctrl_break_off();
    ScreenXY at = bios_cursor();
    write_characters(s.text, s.length, attr, at.x, at.y, move_cursor);
    ctrl_break_restore();
}

void write_at(int32_t x, int32_t y, Staged s, uint8_t attr) {
    ctrl_break_off();
    write_characters(s.text, s.length, attr, x, y, update_cursor());
    ctrl_break_restore();
}

// A string argument's header test, while it is still on the stack.
uint32_t checked_string(uint32_t index) {
    uint32_t body = uint32_t(param(index));
    check_string(body);
    return body;
}

}  // namespace

uint32_t staged_text(uint32_t addr) {
    if (addr < staging_threshold) return addr;
    const char* from = reinterpret_cast<const char*>(uintptr_t(addr));
    char* to = staging_buffer();
    uint32_t n = 0;
    for (; n < staging_buffer_chars && from[n]; ++n) to[n] = from[n];
    to[n] = 0;
    return uint32_t(uintptr_t(to));
}

uint32_t text_length(uint32_t text) {
    const char* p = reinterpret_cast<const char*>(uintptr_t(text));
    uint32_t n = 0;
    while (p[n]) ++n;
    return n;
}

void write_characters(uint32_t text, uint32_t count, uint8_t attr, int32_t x, int32_t y, bool move_cursor) {
    if (count == 0) return;
    bios_write_string(text, int32_t(count), attr, x, y, move_cursor);
}

bool update_cursor() { return switch_on(var_UpdateCursor); }
uint8_t screen_attribute() { return uint8_t(variable_cell(var_ScreenBackground)); }

// rt_." sets ?UpdateCursor true for the write and puts it back: the same
// as writing with the mode that moves the cursor, and nothing to undo when
// the write fails.
void console_message(const char* text) { write_here(stage(uint32_t(uintptr_t(text))), screen_attribute(), true); }

void word_store_string() {
    check_params(1);
    Staged s = stage(checked_string(0));
    pop_param();
    write_here(s, screen_attribute(), update_cursor());
}

void word_store_astring() {
    check_params(2);
    Staged s = stage(checked_string(0));
    uint8_t attr = uint8_t(param(1));
    sys.ForthParamSp += 8;
    write_here(s, attr, update_cursor());
}

void word_store_xystring() {
    check_params(3);
    Staged s = stage(uint32_t(param(0)));
    int32_t y = param(1), x = param(2);
    sys.ForthParamSp += 12;
    write_at(x, y, s, screen_attribute());
}

void word_store_xyastring() {
    check_params(4);
    Staged s = stage(checked_string(0));
    uint8_t attr = uint8_t(param(1));
    int32_t y = param(2), x = param(3);
    sys.ForthParamSp += 16;
    write_at(x, y, s, attr);
}

// The stub keeps the return address, where the text begins, at the top of
// the Forth return stack; the body moves it past the text's NUL, and the
// stub returns there.
void word_rt_dot_quote() {
    auto* return_address = reinterpret_cast<uint32_t*>(uintptr_t(sys.ForthReturnSp));
    const char* text = reinterpret_cast<const char*>(uintptr_t(*return_address));
    console_message(text);
    *return_address += text_length(*return_address) + 1;
}

}  // namespace kalvo
