// Console output for the system's own reports and for the interpreter, with
// Ctrl-Break held off during each call. Characters go through the BIOS
// teletype (kernel/bios_output.h); fixed messages through write string, as
// rt_." prints them.
#pragma once
#include <cstdint>

namespace kalvo {

void console_emit(uint8_t ch);
void console_type(const char* text);
void console_type_n(const char* text, uint32_t length);
void console_cr();                        // CR LF
void console_spaces(int32_t n);           // n blanks; none for n <= 0
void console_print_number(int32_t n);     // as `.`: signed, in the current base, no blank after
void console_print_decimal(int32_t n);    // as `.` in decimal, whatever base is
void console_print_hex8(uint32_t value);  // 8 upper-case hexadecimal digits

// A fixed message of the system, as rt_." writes it: through write string
// at the cursor with the ScreenBackground attribute, the cursor left behind
// it whatever ?UpdateCursor says; at most 132 characters (the staging
// buffer's).
void console_message(const char* text);

}  // namespace kalvo
