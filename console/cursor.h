// The cursor of the output page (page#): the gotoXY / whereXY family and the
// cursor shape, with the functions behind them for C++ callers. Every call
// holds Ctrl-Break off while the BIOS works.
#pragma once
#include <cstdint>

#include "console/video_services.h"

namespace kalvo {

ScreenXY cursor_position();                     // whereXY
void set_cursor_position(int32_t x, int32_t y);  // gotoXY

void word_cursor();     // cursor   ( n -- ): 0 hidden, 1 underline, 2 block
void word_goto_xy();    // gotoXY   ( x y -- )
void word_goto_x();     // gotoX    ( x -- )
void word_goto_y();     // gotoY    ( y -- )
void word_where_xy();   // whereXY  ( -- x y )
void word_where_x();    // whereX   ( -- x )
void word_where_y();    // whereY   ( -- y )

}  // namespace kalvo
