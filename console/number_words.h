// The number words: `number`, the base words and the printers, which
// format through the pictured-output buffer.
#pragma once
#include <cstdint>

namespace kalvo {

// Printers for system code, as the words print: no blank before or after,
// Ctrl-Break held off while they print.
void print_signed(int32_t n);                    // .
void print_unsigned(uint32_t u);                 // U.
void print_right(int32_t n, int32_t width);      // .R
void print_left(int32_t n, int32_t width);       // .L
void print_hex(uint32_t u);                      // H.
void print_hex_digits(uint32_t u, int digits);   // 02H. 04H. 08H.: exactly that many digits

// The words.
void word_number();    // number ( addr -- n -1 | 0 )
void word_decimal();   // decimal ( -- ), immediate
void word_hex();       // hex ( -- ), immediate
void word_dot();       // .    ( n -- )
void word_dot_r();     // .R   ( n width -- )
void word_dot_l();     // .L   ( n width -- )
void word_u_dot();     // U.   ( u -- )
void word_h_dot();     // H.   ( u -- )
void word_hex2_dot();  // 02H. ( u -- )
void word_hex4_dot();  // 04H. ( u -- )
void word_hex8_dot();  // 08H. ( u -- )

}  // namespace kalvo
