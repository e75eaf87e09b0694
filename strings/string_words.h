// The $ words that are C++ bodies: each validates its strings once, then
// works on them. The hottest words ($len, $mlen, $==, the header tests) are
// machine code instead (string_machine.h).
#pragma once

namespace kalvo {

void word_string_uppercase();      // $uppercase ( s -- )
void word_string_lowercase();      // $lowercase ( s -- )
void word_string_less();           // $<  ( s1 s2 -- flag ) s1 sorts before s2
void word_string_less_equal();     // $<= ( s1 s2 -- flag )
void word_string_greater();        // $>  ( s1 s2 -- flag )
void word_string_greater_equal();  // $>= ( s1 s2 -- flag )
void word_string_store();          // $!  ( src dest -- )
void word_string_add();            // $add, $+ ( s1 s2 -- s2' ) s2 followed by s1
void word_add_string();            // add$, +$ ( s1 s2 -- s1' ) s1 followed by s2
void word_string_replace();        // $replace, $repl ( src dest pos -- )
void word_string_find();           // $find ( pattern text -- text pos )
void word_string_copy();           // $copy ( s -- s' ) a copy in the scratch string
void word_copy_to_char();          // $CopyToChar ( src pos char dest -- )
void word_copy_chars();            // $CopyChars  ( src pos n dest -- )
void word_string_shrink();         // $shrink ( s -- s' ) a dynamic string's block fitted to its text
void word_string_search_char();    // $searchchr ( char s pos -- index | -1 )
void word_string_search_string();  // $searchstr ( pattern s pos -- index | -1 )

}  // namespace kalvo
