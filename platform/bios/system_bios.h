// The system BIOS, interrupt 15h: the event wait that the system arms at
// start-up to run the real-time clock, and the plain wait.
#pragma once
#include "platform/process/register_image.h"

namespace kalvo::platform {

// AH=83h event wait (AL=0 arm with CX:DX us and the flag at ES:BX, AL=1
// cancel); AH=86h wait CX:DX us. Anything else: carry set, AH=86h
// (function not supported), as a PC BIOS answers.
void bios_int15(RegImage& r);

}  // namespace kalvo::platform
