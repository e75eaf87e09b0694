// Text output through the BIOS teletype: the one path of character output.
// The console words build on it; the system uses it alone for what it prints
// before the console words exist or when they cannot be trusted: the help
// text, the allocation failure report, start-up messages.
#pragma once
#include <cstdint>

namespace kalvo {

// The page every BIOS call of the console addresses: page# once the data
// directory holds the built-in variables, page 0 before (the start-up's own
// reports).
uint8_t output_page();

// One character through interrupt 10h function 0Eh on the output page: the
// BIOS acts on CR, LF, BS and BEL, wraps, scrolls, and keeps the attributes
// on the screen. No Ctrl-Break hold-off: the console's words add it.
void bios_teletype(uint8_t ch);

void bios_print(const char* text);
// 8 upper-case hexadecimal digits, as the failure report shows them
void bios_print_hex8(uint32_t value);

}  // namespace kalvo
