// The scratch string (ScratchString, taken at start-up in low memory): one
// string of maximum 255 shared by the interpreted literal, $month, $copy and
// the file words' name staging, so that its text lasts only until the next
// of them. Each of them leaves it a sound string, its header telling the
// length of what it holds.
#pragma once
#include <cstdint>

namespace kalvo {

constexpr uint32_t scratch_string_max = 255;

// Sets the scratch string to length characters from text (which may lie in
// it) and returns its body; error 111 for a text longer than 255.
uint32_t set_scratch_string(const char* text, uint32_t length);

}  // namespace kalvo
