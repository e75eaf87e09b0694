// The debugging listings of the system's tables, development edition: the
// vocabulary records, the word records, the code area, the data directory
// and the cross-reference records with both indexes. They print whatever
// the tables hold.
#pragma once

namespace kalvo {

void word_dot_voc();   // .voc  ( -- )
void word_dot_nia();   // .nia  ( -- )
void word_dot_cda();   // .cda  ( -- )
void word_dot_ddir();  // .ddir ( -- )
void word_dot_cref();  // .cref ( -- )

}  // namespace kalvo
