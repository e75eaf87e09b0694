// String output with an attribute: the texts that the BIOS write-string
// function puts on the screen (the !string family, the marked strings and
// the system's fixed messages). The BIOS reads only low memory, so a text
// at 64 KB or above is copied first into a staging buffer there, which cuts
// it to 132 characters.
#pragma once
#include <cstdint>

namespace kalvo {

// 132 characters and the NUL after them.
constexpr uint32_t staging_buffer_chars = 132;
// Texts from this address up are staged; those below it the BIOS reads in
// place.
constexpr uint32_t staging_threshold = 0x10000;

// The text at addr where the BIOS can read it: addr itself below the
// threshold, else the staging buffer holding its first 132 characters.
uint32_t staged_text(uint32_t addr);

// Characters before the NUL.
uint32_t text_length(uint32_t text);

// Write string of count characters of a text that the BIOS can read, on the
// output page at (x, y), in attr; the cursor ends behind the text when
// move_cursor, else where it was. Nothing at all for count 0.
void write_characters(uint32_t text, uint32_t count, uint8_t attr, int32_t x, int32_t y, bool move_cursor);

// The cursor policy of the writing words: ?UpdateCursor.
bool update_cursor();
// The default attribute, ScreenBackground's low byte.
uint8_t screen_attribute();

// The words of the screen vocabulary, and rt_." of the root.
void word_store_string();      // !string    ( string -- )
void word_store_astring();     // !astring   ( attr string -- )
void word_store_xystring();    // !xystring  ( x y string -- )
void word_store_xyastring();   // !xyastring ( x y attr string -- )
void word_rt_dot_quote();      // rt_."      ( -- ), the text inline after the call

}  // namespace kalvo
