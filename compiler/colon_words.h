// The words that open and close colon definitions and switch between the
// interpreter's states: : ; [ ] literal compile exit ?compile ?execute [[ ]]
// and WordSize. Bodies for the table of built-in words (reached through
// stubs), and WordSize's dual-mode routine.
#pragma once

namespace kalvo {

class SystemAsm;

void word_colon();          // :
void word_semicolon();      // ;
void word_left_bracket();   // [
void word_right_bracket();  // ]
void word_literal();        // literal
void word_compile();        // compile
void word_exit();           // exit
void word_query_compile();  // ?compile
void word_query_execute();  // ?execute
void word_open_hex();       // [[
void word_close_hex();      // ]]

void gen_word_size(SystemAsm& a);  // WordSize: pushes 4, or compiles its push
void compile_word_size();          // WordSize's compile side

}  // namespace kalvo
