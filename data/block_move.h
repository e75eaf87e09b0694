// The block-move and fill words: machine code, since compiled loops call
// them. The checked forms test both ends of the destination against
// DataLow..DataHigh with the bound instruction (error 7).
#pragma once

namespace kalvo {

class SystemAsm;

void gen_bmove(SystemAsm& a);            // bmove cmove     ( dest src n -- )
void gen_bmove_unchecked(SystemAsm& a);  // (bmove) (cmove) ( dest src n -- )
void gen_fill(SystemAsm& a);             // fill            ( addr n c -- )

}  // namespace kalvo
