// Leaving the system from Forth: bye and (bye) run the shutdown script, whose
// end ends the program.
#pragma once

namespace kalvo {

void word_bye();        // bye: pause 100 ms, then (bye)
void word_paren_bye();  // (bye)

}  // namespace kalvo
