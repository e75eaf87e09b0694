// $input: a line typed into a string, with echo and Backspace.
#pragma once

namespace kalvo {

void word_string_input();  // $input ( s max -- )

}  // namespace kalvo
