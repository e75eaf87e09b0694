// The graphics vocabulary's words over the current mode's drivers. C++
// bodies and generators for the table of built-in words.
#pragma once
#include <cstdint>

#include "devices/graphics_state.h"

namespace kalvo {

class SystemAsm;

// The mode words, by their entry in graphics_modes: 0 320x200x16 ... 6
// 320x200x256; 800x600x16 takes its BIOS mode from the stack.
template <int entry>
void word_graphics_mode() {
    select_graphics_mode(graphics_modes[entry], graphics_modes[entry].bios_mode);
}
void word_800x600x16();  // ( mode -- )

template <uint8_t function>
void word_gmode() {  // gmode_copy, gmode_and, gmode_or, gmode_xor ( -- )
    graphics.mode.write_mode = function;
}

void word_clear();          // clear ( colour -- )
void word_select_gpage();   // SelectGPage ( n -- )
void word_clip();           // clip ( x0 y0 x1 y1 -- )
void word_set_pixel();      // SetPixel ( x y colour -- )
void word_get_pixel();      // GetPixel ( x y -- colour )
void word_line();           // line ( x1 y1 x2 y2 colour -- )
void word_hline();          // hline ( y x1 x2 colour -- )
void word_vline();          // vline ( x y1 y2 colour -- )
void word_box();            // box ( x1 y1 x2 y2 colour fill -- )

// #grows, #gcols, #gcolors, #gpages: values, whose words push the content.
void gen_grows_value(SystemAsm& a);
void gen_gcols_value(SystemAsm& a);
void gen_gcolors_value(SystemAsm& a);
void gen_gpages_value(SystemAsm& a);

}  // namespace kalvo
