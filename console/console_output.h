// Console output for the system's own reports and for the interpreter, through
// the BIOS teletype with Ctrl-Break held off during each call.
#pragma once
#include <cstdint>

namespace kalvo {

void console_emit(uint8_t ch);
void console_type(const char* text);
void console_type_n(const char* text, uint32_t length);
void console_cr();                        // CR LF
void console_print_number(int32_t n);     // as `.`: signed, in the current base, no blank after
void console_print_decimal(int32_t n);    // as `.` in decimal, whatever base is
void console_print_hex8(uint32_t value);  // 8 upper-case hexadecimal digits

}  // namespace kalvo
