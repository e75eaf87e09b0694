// The dictionary's words whose compile side compiles what they look up: '
// (the code address as a literal) and WordName$ (a call of one of its
// run-time routines).
#pragma once

namespace kalvo {

void word_tick();             // '          ( "name" -- addr ), state-smart
void tick(const char* name);  // ' for a name already read
void word_word_name();        // WordName$  compile state only

}  // namespace kalvo
