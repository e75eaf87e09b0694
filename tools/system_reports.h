// What the system holds and can hold: infos (the program compiled so far),
// mem (each memory area's use), limits (the built-in limits) and pmode (how
// protected mode was entered).
#pragma once

namespace kalvo {

void word_infos();   // infos  ( -- )
void word_mem();     // mem    ( -- ), development edition
void word_limits();  // limits ( -- ), development edition; leaves base decimal
void word_pmode();   // pmode  ( -- n )

}  // namespace kalvo
