// The dictionary's words: bodies (reached through stubs) and machine-code
// generators for the table of built-in words.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

void word_tick();        // '           ( "name" -- addr ), state-smart
void tick(const char* name);  // ' for a name already read
void word_immediate();   // immediate   compile state only
void word_vocabulary();  // vocabulary  ( "name" -- ), execute state only
void word_forget();      // forget      ( "name" -- ), execute state only
void word_words();       // words
void word_xwords();      // xwords
void word_vocs();        // vocs
void word_word_name();   // WordName$   compile state only: compiles a call of a run-time routine

void gen_execute(SystemAsm& a);  // execute ( addr -- ): jumps to addr
void gen_current(SystemAsm& a);  // current: CurrentVoc = ContextVoc

}  // namespace kalvo
