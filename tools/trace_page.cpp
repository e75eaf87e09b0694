// trace_page: the log on the last screen page, the newest entries first in
// view, until Escape. Up and Down move the view by one entry, PgUp and PgDn
// by a page; any other key draws the same view again.
#include <cstring>

#include "console/key_table.h"
#include "console/keyboard_driver.h"
#include "console/number_conversion.h"
#include "console/screen_pages.h"
#include "console/screen_strings.h"
#include "console/video_services.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/system_vars.h"
#include "tools/trace_manager.h"

namespace kalvo {
namespace {

const char help_row[] = "<\x18\x19> Move by one line  <PgUp PgDn> Move by one page   <ESC> abort";
constexpr int32_t position_column = 70;

struct View {
    int32_t rows;  // entry rows: #rows - 1
    int32_t cols;
    uint8_t attr;
};

void write_at(const char* text, uint32_t count, int32_t x, int32_t y, const View& v) {
    write_characters(staged_text(uint32_t(uintptr_t(text))), count, v.attr, x, y, false);
}

// The row's text from column 0, cut at the screen's width, then blanks to
// the end of the row.
void draw_row(int32_t y, const uint8_t* entry, const View& v) {
    uint32_t count = entry ? entry[0] : 0;
    if (count > uint32_t(v.cols)) count = uint32_t(v.cols);
    if (count > staging_buffer_chars) count = staging_buffer_chars;
    if (count) write_at(reinterpret_cast<const char*>(entry + 1), count, 0, y, v);
    ctrl_break_off();
    bios_set_cursor(int32_t(count), y);
    bios_write_cells(' ', v.attr, v.cols - int32_t(count));
    ctrl_break_restore();
}

// n right-aligned in 4 columns, in decimal.
void put_right4(char* out, uint32_t n) {
    char digits[40];
    int length = format_number(int32_t(n), 10, digits);
    int pad = length < 4 ? 4 - length : 0;
    std::memset(out, ' ', size_t(pad));
    std::memcpy(out + pad, digits, size_t(length));
    out[pad + length] = 0;
}

void draw(uint32_t first, const View& v) {
    const uint8_t* entry = first < sys.TraceCount ? trace_entry(first) : nullptr;
    for (int32_t y = 0; y < v.rows; ++y) {
        bool shown = first + uint32_t(y) < sys.TraceCount;
        draw_row(y, shown ? entry : nullptr, v);
        if (shown) entry += entry[0] + 2;
    }
    char position[24];
    put_right4(position, first);
    std::strcat(position, "/");
    put_right4(position + std::strlen(position), sys.TraceCount);
    write_at(position, uint32_t(std::strlen(position)), position_column, v.rows, v);
}

uint32_t moved(uint32_t first, uint16_t key, const View& v) {
    uint32_t page = uint32_t(v.rows);
    uint32_t last_first = sys.TraceCount > page ? sys.TraceCount - page : 0;
    int64_t to = first;
    if (key == named_key_code(key_name_ins + 6, key_plain)) to -= 1;         // Up
    else if (key == named_key_code(key_name_ins + 7, key_plain)) to += 1;    // Down
    else if (key == named_key_code(key_name_ins + 4, key_plain)) to -= page;  // PgUp
    else if (key == named_key_code(key_name_ins + 5, key_plain)) to += page;  // PgDn
    if (to < 0) to = 0;
    if (to > int64_t(last_first)) to = last_first;
    return uint32_t(to);
}

}  // namespace

void word_trace_page() {
    if (variable_cell(var_pages) < 2) return;
    int32_t remembered = variable_cell(var_page_no);
    select_page(variable_cell(var_pages) - 1);
    View v{variable_cell(var_rows) - 1, variable_cell(var_cols), screen_attribute()};
    uint32_t page = uint32_t(v.rows > 0 ? v.rows : 0);
    uint32_t first = sys.TraceCount > page ? sys.TraceCount - page : 0;
    write_at(help_row, uint32_t(std::strlen(help_row)), 0, v.rows, v);
    const uint16_t escape = named_key_code(key_name_ins + 10, key_plain);
    for (;;) {
        draw(first, v);
        uint16_t key = key_wait();
        if (key == escape) break;
        first = moved(first, key, v);
    }
    select_page(remembered);
}

}  // namespace kalvo
