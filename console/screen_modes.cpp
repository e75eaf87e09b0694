/*
 * Switches video modes and ROM fonts and keeps the geometry variables in step with the BIOS. Both
 * kinds of change go on to read_screen_geometry, which asks the BIOS for columns, rows and pages
 * and stores them. The routines made by gen_value read those cells each time they run, so they
 * push whatever was stored last.
 */
#include "console/screen_modes.h"

#include "console/video_services.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// The state record's count of display pages the mode supports.
constexpr int state_pages = 0x29;

// AX=11xxh: the ROM fonts as BIOS functions.
constexpr uint8_t font_8x14 = 0x11, font_8x8 = 0x12, font_8x16 = 0x14;

// No Ctrl-Break hold-off here, unlike every other BIOS call of the console.
void load_font(uint8_t function) {
    bios_load_rom_font(function);
    read_screen_geometry();
}

}  // namespace

void gen_value(SystemAsm& a, BuiltinVariable record) {
    a.mov(eax, a.variable_address(record));
    a.mov(eax, dword[eax]);
    a.push_param(eax);
    a.call_routine(system_routines().stack_overflow);
    a.ret();
}

// The mask keeps the result within 1 to 8: a report of 4 gives 3 + 1 = 4, while 9 wraps to 0 + 1 =
// 1.
int32_t display_pages(uint8_t reported) { return ((int32_t(reported) - 1) & 7) + 1; }

void read_screen_geometry() {
    variable_cell(var_cols) = bios_columns();
    variable_cell(var_rows) = bios_last_row() + 1;
    int32_t pages = display_pages(bios_video_state()[state_pages]);
    variable_cell(var_pages) = pages;
    variable_cell(var_gpages) = pages;
}

void word_set_video_mode() {
    check_params(1);
    uint8_t mode = uint8_t(pop_param());
    ctrl_break_off();
    bios_set_mode(mode);
    read_screen_geometry();
    // A BIOS mode set displays page 0, so the stored page number has to follow it.
    variable_cell(var_page_no) = 0;
    ctrl_break_restore();
}

void word_get_video_mode() {
    ctrl_break_off();
    int32_t mode = bios_mode();
    ctrl_break_restore();
    check_room(1);
    push_param(mode);
}

void word_load_font_8x8() { load_font(font_8x8); }
void word_load_font_8x14() { load_font(font_8x14); }
void word_load_font_8x16() { load_font(font_8x16); }

void gen_pages_value(SystemAsm& a) { gen_value(a, var_pages); }
void gen_rows_value(SystemAsm& a) { gen_value(a, var_rows); }
void gen_cols_value(SystemAsm& a) { gen_value(a, var_cols); }

}  // namespace kalvo
