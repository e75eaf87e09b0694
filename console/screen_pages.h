// The output page and the displayed page. page# is the page that every
// BIOS call of the console addresses; it can be changed without showing the
// page, so that a program draws on a hidden page and then shows it.
#pragma once
#include <cstdint>

namespace kalvo {

void select_page(int32_t n);  // >page: page# := n, then show_output_page
void show_output_page();      // page>: the output page becomes the displayed one

// page> also makes the output page the drawing page of the graphics words,
// which install this hook (null: no graphics drawing page to follow).
using DrawingPageHook = void (*)(int32_t page);
void set_drawing_page_hook(DrawingPageHook hook);

void word_show_page();    // page> ( -- )
void word_select_page();  // >page ( n -- )

}  // namespace kalvo
