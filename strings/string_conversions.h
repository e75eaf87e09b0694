// $convnb reads a number out of a string in the current base, as `number`
// adds up its digits; $month names a month in the scratch string.
#pragma once

namespace kalvo {

void word_string_convert_number();  // $convnb ( s pos -- pos' n | -1 )
void word_string_month();           // $month  ( n -- s ), n = 0..11

}  // namespace kalvo
