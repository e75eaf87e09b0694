// Words of the source text: comments, loading files.
#pragma once

namespace kalvo {

void word_open_comment();   // (
void word_close_comment();  // )
void word_line_comment();   // backslash
void word_quote_load();     // "load
void word_query_load();     // ?load

}  // namespace kalvo
