// Text in the graphics modes, as the video BIOS draws it: a character cell
// of the mode's grid is painted into the video memory with the font's glyph
// (the foreground colour where the glyph has a pixel, colour 0 elsewhere;
// attribute bit 7 XORs the glyph onto the cell instead), and scrolling
// moves the pixel rows of the character rows. The text memory keeps the
// grid as well (video_bios.h), so the text dump still reads it.
//
// The glyphs come from the layer above (the console fonts of the host), as
// a function; without one, the pixels are left alone.
#pragma once
#include <cstdint>

namespace kalvo::platform {

using VideoGlyphSource = const uint8_t* (*)(uint8_t ch, int height);
void video_set_glyph_source(VideoGlyphSource source);

// Paints character cell (col, row) of a graphics page.
void graphics_text_put(uint8_t page, int col, int row, uint8_t ch, uint8_t attr);

// Scrolls the window (left, top)..(right, bottom) of character cells by
// lines (0 or more than its height: clears it); freed cells get colour 0
// (the background of attr in 256 colours keeps 0 too, as the BIOS does).
void graphics_text_scroll(uint8_t page, bool up, int lines, int top, int left, int bottom, int right);

}  // namespace kalvo::platform
