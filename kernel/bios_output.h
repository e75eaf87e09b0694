// Text output through the BIOS teletype, for what the system prints before
// the console words exist or when they cannot be trusted: the help text, the
// allocation failure report, start-up messages.
#pragma once
#include <cstdint>

namespace kalvo {

void bios_print(const char* text);
// 8 upper-case hexadecimal digits, as the failure report shows them
void bios_print_hex8(uint32_t value);

}  // namespace kalvo
