// save.exe: the running executable copied into a new one that carries the
// application compiled since start-up (turnkey/application_image.h).
#pragma once

namespace kalvo {

// save.exe ( name$ -- result ): the size of the written file, or -1 when it
// could not be written (nothing is then left under the name but what was
// there before).
void word_save_exe();

}  // namespace kalvo
