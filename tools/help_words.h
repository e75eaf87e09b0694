// The on-line help of the development edition: use and using?.
#pragma once

namespace kalvo {

// use ( "name" -- ): the help text of a built-in word. Not from a loaded
// file (28); without a name the usage text; a name not found is error 91, a
// user word error 95; a word the index lacks gets "No help available for
// this word."
void word_use();

// using? ( -- ): every word record's name into \KALVO\WORDSLST.TXT, five to
// a line, and at the console the names, run-time words aside, that the help
// index lacks.
void word_using_query();

}  // namespace kalvo
