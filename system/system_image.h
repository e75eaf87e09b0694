// The system's code image as start-up generates it: the shared routines,
// WordName$'s routines, then one routine per built-in word in table order.
#pragma once

namespace kalvo {

// Generates the image and fills the template word records with each word's
// code range (load addresses). Runs once, at the start.
void generate_system_code();

}  // namespace kalvo
