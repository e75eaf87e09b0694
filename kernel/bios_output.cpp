#include "kernel/bios_output.h"

#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"
#include "platform/bios/video_bios.h"
#include "platform/process/register_image.h"

namespace kalvo {

uint8_t output_page() {
    // The variables exist once their records are placed (DdirUsed counts
    // them); before that the BIOS is told page 0.
    if (sys.DdirArea == 0 || sys.DdirUsed < builtin_variable_count * 16) return 0;
    return uint8_t(variable_cell(var_page_no));
}

void bios_teletype(uint8_t ch) {
    platform::RegImage r;
    r.set_ah(0x0E);
    r.set_al(ch);
    r.set_bh(output_page());
    platform::video_int10(r);
}

void bios_print(const char* text) {
    while (*text) bios_teletype(uint8_t(*text++));
}

void bios_print_hex8(uint32_t value) {
    char digits[9];
    for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 15];
    digits[8] = 0;
    bios_print(digits);
}

}  // namespace kalvo
