// The pictured-output buffer: <# ... #> build a number's text from the right
// in one system buffer, and #> hands it out as a string with a header. The
// printers of number_words.h and any system code that formats through the
// buffer use the operations below; the words follow them.
#pragma once
#include <cstdint>

namespace kalvo {

// 144 bytes, of which the first 16 are kept for the header that #> writes.
constexpr uint32_t pictured_buffer_size = 144;
constexpr uint32_t pictured_text_max = pictured_buffer_size - 16;  // 128 characters

// Operations. All but pictured_begin and pictured_end raise error 101
// outside <# ... #>; a 129th character is refused with error 111.
void pictured_begin(int32_t n);      // <#: empties the buffer, notes n's sign, repairs base
void pictured_digit(int32_t& n);     // #: signed division by base, the remainder's digit
void pictured_udigit(uint32_t& u);   // U#: unsigned
void pictured_hold(uint8_t c);       // hold
void pictured_hold_string(uint32_t body);  // hold$: error 107 for a non-string
void pictured_sign();                // sign
void pictured_digits(int32_t& n);    // #S: # until 0, then sign
void pictured_udigits(uint32_t& u);  // U#S
uint32_t pictured_end();             // #>: the header, the body's address

// The interpreter's restart: no conversion open.
void reset_pictured_output();

// The words.
void word_pictured_begin();         // <#   ( n -- n )
void word_pictured_digit();         // #    ( n -- q )
void word_pictured_digit_or_pad();  // #?   ( n c -- n' )
void word_pictured_udigit();        // U#   ( u -- q )
void word_hold();                   // hold ( n c -- n )
void word_hold_string();            // hold$ ( n str -- n )
void word_sign();                   // sign ( n -- n )
void word_pictured_digits();        // #S   ( n -- 0 )
void word_pictured_udigits();       // U#S  ( u -- 0 )
void word_pictured_end();           // #>   ( n -- str )
void word_pictured_number();        // <#S> ( n -- str )

}  // namespace kalvo
