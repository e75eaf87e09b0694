// update ( -- ): the Callers and Calls lines of the word headers in every
// resident buffer with a file, rebuilt from the cross-reference. It runs at
// the interpreter, with no editor on screen: the texts are edited in the
// buffer memory directly.
#pragma once

namespace kalvo {

// For each buffer with a file name and its text in memory, in buffer order:
// "\r\nAnalyse " and the name, the buffer marked modified, then each word
// header (a line of 79 or 130 characters beginning "\ ", 0xFA,
// "      Word : ") gets fresh Callers and Calls lines listing the words that
// call it and that it calls, with continuation lines when they run long,
// and "." is printed; "   done" at the end of each buffer, whose cursor is
// then at the start of its text. A header without its Callers line is error
// 102 (with the word and the Word line's number from 1), a word that is not
// defined error 91; the headers before it stay updated.
void word_update();

}  // namespace kalvo
