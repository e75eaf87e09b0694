// The character output words of the root vocabulary: everything goes
// through the BIOS teletype on the output page (console/console_output.h),
// which keeps the attributes already on the screen. The printer forms write
// to the console too.
#pragma once

namespace kalvo {

void word_emit();          // emit   ( char -- ), also pemit
void word_cr();            // cr     ( -- )
void word_space();         // space  ( -- )
void word_spaces();        // spaces ( n -- ): nothing for n <= 0
void word_type();          // type   ( addr -- ), also ptype: up to the NUL
void word_type_right();    // -type  ( width addr -- ): blanks, then the text
void word_type_left();     // type-  ( width addr -- ): the text, then blanks

}  // namespace kalvo
