// The dictionary's words: bodies (reached through stubs) and machine-code
// generators for the table of built-in words.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

void word_immediate();   // immediate   compile state only
void word_vocabulary();  // vocabulary  ( "name" -- ), execute state only
void word_forget();      // forget      ( "name" -- ), execute state only
void word_words();       // words
void word_xwords();      // xwords
void word_vocs();        // vocs

void gen_execute(SystemAsm& a);  // execute ( addr -- ): jumps to addr
void gen_current(SystemAsm& a);  // current: CurrentVoc = ContextVoc

}  // namespace kalvo
