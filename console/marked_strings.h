// Marked strings: texts whose marks switch the attribute as they are
// written. With the default separator, ab~(1)cd writes ab in the attribute
// of entry 0 of the table and cd in that of entry 1; the four characters of
// the mark take no column. The separator and the table are one state for
// the whole system.
#pragma once

namespace kalvo {

// The separator "~" and a table of eight zero attributes, as at start-up.
void reset_marked_strings();

void word_marked_separator();  // >xylstring_char ( char -- )
void word_marked_attribute();  // >xylstring_attr ( index back fore -- )
void word_store_xylstring();   // !xylstring      ( x y string -- )

}  // namespace kalvo
