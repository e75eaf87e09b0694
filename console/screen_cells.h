// Cell access on the output page: reading and writing characters with
// their attributes at given positions, and the clearing words, through the
// BIOS read and write character-and-attribute functions.
#pragma once

namespace kalvo {

class SystemAsm;

void word_fetch_xychar();     // @xychar   ( x y -- char )
void word_fetch_xyachar();    // @xyachar  ( x y -- attr char )
void word_store_xychar();     // !xychar   ( x y char -- )
void word_store_xyachar();    // !xyachar  ( x y attr char -- )
void word_store_xynchar();    // !xynchar  ( x y n char -- )
void word_store_xynachar();   // !xynachar ( x y n attr char -- )
void word_attr_cls();         // AttrCls   ( attr -- )
void word_cls();              // cls       ( -- )
void word_aclrline();         // aclrline  ( y attr -- )
void word_clrline();          // clrline   ( y -- )
void word_aclreol();          // aclreol   ( attr -- )
void word_clreol();           // clreol    ( -- )

void gen_back_fore_ground(SystemAsm& a);  // BackForeGround ( back fore -- back*16+fore )

}  // namespace kalvo
