// Words of the source text: comments, loading files, the string literal.
#pragma once

namespace kalvo {

class SystemAsm;

void word_open_comment();   // (
void word_close_comment();  // )
void word_line_comment();   // backslash
void word_quote_load();     // "load
void word_query_load();     // ?load
void word_string_literal(); // "  s"  c"
void gen_rt_string(SystemAsm& a);  // rt_"

}  // namespace kalvo
