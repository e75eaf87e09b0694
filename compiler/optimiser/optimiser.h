// The optimising tier: with the command-line option -O, colon definitions
// compile to faster code with the same behaviour at every boundary a
// program can see (docs/optimiser.md). Without it the compiler's hooks stay
// empty and every definition gets the default forms.
#pragma once

namespace kalvo {

// Installs the tier at the compiler's emission points (on) or empties them.
void optimiser_install(bool on);
bool optimiser_on();
// Whether the tier compiles whole definitions again at `;` (on unless
// turned off: the tests of the forms it makes at each emission point).
void optimiser_whole_definitions(bool on);

}  // namespace kalvo
