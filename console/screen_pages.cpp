#include "console/screen_pages.h"

#include "console/video_services.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"

namespace kalvo {
namespace {

DrawingPageHook drawing_page_hook = nullptr;

}  // namespace

void set_drawing_page_hook(DrawingPageHook hook) { drawing_page_hook = hook; }

// The BIOS takes the page's low byte and ignores a page the mode does not
// have: the displayed page then stays, while page# keeps what was stored.
void show_output_page() {
    int32_t page = variable_cell(var_page_no);
    ctrl_break_off();
    bios_select_page(uint8_t(page));
    ctrl_break_restore();
    if (drawing_page_hook) drawing_page_hook(page);
}

void select_page(int32_t n) {
    variable_cell(var_page_no) = n;
    show_output_page();
}

void word_show_page() { show_output_page(); }

void word_select_page() {
    check_params(1);
    select_page(pop_param());
}

}  // namespace kalvo
