// The start of an executable that carries an application: its code and data
// block where the saving session had it, then the loader, which reads the
// appended parts back (turnkey/application_image.h), checks them and calls
// the entry word. An image that is damaged, cut short or not this
// executable's is refused with a message, and the program ends with status 1.
#pragma once
#include <cstdint>

namespace kalvo {

// The first thing an application's start-up does, before any field of its
// image is used (its drive, its block): the checksum over the image as the
// file holds it. A mismatch is refused.
void check_application_image();

// Start-up's code and data block in an application: the saving session's
// address and size. minimum is what the system's own code and variables
// need. The fields are checked first; an image that cannot be this
// executable's is refused.
uint32_t allocate_application_block(uint32_t minimum, uint32_t& size);

// quit's hand-over: loads the application and runs its entry word; returns
// when that word returns, and quit then ends the program with bye.
void run_turnkey_application();

}  // namespace kalvo
