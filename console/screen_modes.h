// Video modes, ROM fonts and the text geometry that the console keeps in
// #cols, #rows and #pages (and #gpages for the graphics words): read from
// the BIOS at start-up and again after every mode or font change made here.
#pragma once
#include <cstdint>

#include "kernel/builtin_variables.h"

namespace kalvo {

class SystemAsm;

// #cols from the mode, #rows from the font information, the page count
// from the functionality and state record.
void read_screen_geometry();

// The page count from the state record's report p: ((p - 1) AND 7) + 1, so
// 1..8, and a report of 0 gives 8.
int32_t display_pages(uint8_t reported);

void word_set_video_mode();  // SetVideoMode ( mode -- )
void word_get_video_mode();  // GetVideoMode ( -- mode )
void word_load_font_8x8();   // loadcharset_8x8  ( -- ): 50 rows
void word_load_font_8x14();  // loadcharset_8x14 ( -- ): 28 rows
void word_load_font_8x16();  // loadcharset_8x16 ( -- ): 25 rows

// A value's routine: pushes the content of the built-in variable's cell,
// with the overflow check.
void gen_value(SystemAsm& a, BuiltinVariable record);

// #pages, #rows, #cols: values, whose words push the content.
void gen_pages_value(SystemAsm& a);
void gen_rows_value(SystemAsm& a);
void gen_cols_value(SystemAsm& a);

}  // namespace kalvo
