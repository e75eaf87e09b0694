#include "kernel/bios_output.h"

#include "platform/bios/video_bios.h"

namespace kalvo {

void bios_print(const char* text) {
    while (*text) platform::video_teletype(uint8_t(*text++));
}

void bios_print_hex8(uint32_t value) {
    char digits[9];
    for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 15];
    digits[8] = 0;
    bios_print(digits);
}

}  // namespace kalvo
