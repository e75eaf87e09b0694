#include "console/screen_cells.h"

#include "console/screen_strings.h"
#include "console/video_services.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

constexpr uint8_t blank = ' ';

// Moves the cursor to (x, y) and reads the cell there; the cursor stays.
uint16_t read_cell_at(int32_t x, int32_t y) {
    ctrl_break_off();
    bios_set_cursor(x, y);
    uint16_t cell = bios_read_cell();
    ctrl_break_restore();
    return cell;
}

// count copies from (x, y) on; with ?UpdateCursor false the cursor goes
// back where it was, else it stays at (x, y). The BIOS stops at the end of
// the page.
void write_cells_at(int32_t x, int32_t y, int32_t count, uint8_t attr, uint8_t ch) {
    ctrl_break_off();
    bool put_back = !update_cursor();
    ScreenXY before = put_back ? bios_cursor() : ScreenXY{0, 0};
    bios_set_cursor(x, y);
    bios_write_cells(ch, attr, count);
    if (put_back) bios_set_cursor(before.x, before.y);
    ctrl_break_restore();
}

// Blanks over the whole width of row y; the cursor stays at (0, y).
void clear_line(int32_t y, uint8_t attr) {
    ctrl_break_off();
    bios_set_cursor(0, y);
    bios_write_cells(blank, attr, variable_cell(var_cols));
    ctrl_break_restore();
}

// From the cursor to the row's last column but one: the last cell of the
// row stays as it is, and the cursor does not move.
void clear_to_end_of_line(uint8_t attr) {
    ctrl_break_off();
    int32_t count = variable_cell(var_cols) - bios_cursor().x - 1;
    if (count > 0) bios_write_cells(blank, attr, count);
    ctrl_break_restore();
}

void clear_page(uint8_t attr) {
    ctrl_break_off();
    bios_set_cursor(0, 0);
    bios_write_cells(blank, attr, variable_cell(var_rows) * variable_cell(var_cols));
    ctrl_break_restore();
}

}  // namespace

void word_fetch_xychar() {
    check_params(2);
    uint16_t cell = read_cell_at(param(1), param(0));
    sys.ForthParamSp += 4;
    param(0) = cell & 0xFF;
}

void word_fetch_xyachar() {
    check_params(2);
    uint16_t cell = read_cell_at(param(1), param(0));
    param(1) = cell >> 8;
    param(0) = cell & 0xFF;
}

void word_store_xychar() {
    check_params(3);
    uint8_t ch = uint8_t(param(0));
    int32_t y = param(1), x = param(2);
    sys.ForthParamSp += 12;
    write_cells_at(x, y, 1, screen_attribute(), ch);
}

void word_store_xyachar() {
    check_params(4);
    uint8_t ch = uint8_t(param(0)), attr = uint8_t(param(1));
    int32_t y = param(2), x = param(3);
    sys.ForthParamSp += 16;
    write_cells_at(x, y, 1, attr, ch);
}

void word_store_xynchar() {
    check_params(4);
    uint8_t ch = uint8_t(param(0));
    int32_t n = param(1), y = param(2), x = param(3);
    sys.ForthParamSp += 16;
    write_cells_at(x, y, n, screen_attribute(), ch);
}

void word_store_xynachar() {
    check_params(5);
    uint8_t ch = uint8_t(param(0)), attr = uint8_t(param(1));
    int32_t n = param(2), y = param(3), x = param(4);
    sys.ForthParamSp += 20;
    write_cells_at(x, y, n, attr, ch);
}

void word_attr_cls() {
    check_params(1);
    clear_page(uint8_t(pop_param()));
}

void word_cls() { clear_page(screen_attribute()); }

void word_aclrline() {
    check_params(2);
    uint8_t attr = uint8_t(param(0));
    int32_t y = param(1);
    sys.ForthParamSp += 8;
    clear_line(y, attr);
}

void word_clrline() {
    check_params(1);
    clear_line(pop_param(), screen_attribute());
}

void word_aclreol() {
    check_params(1);
    clear_to_end_of_line(uint8_t(pop_param()));
}

void word_clreol() { clear_to_end_of_line(screen_attribute()); }

// No masking: a foreground above 15 runs into the background's bits.
void gen_back_fore_ground(SystemAsm& a) {
    a.call_routine(system_routines().stack_params[2]);
    a.mov(eax, dword[a.psp + 4]);
    a.shl(eax, 4);
    a.add(eax, dword[a.psp]);
    a.add(a.psp, 4);
    a.mov(dword[a.psp], eax);
    a.ret();
}

}  // namespace kalvo
