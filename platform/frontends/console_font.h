// The text modes' character glyphs for the pictures of the screen (the
// window, the PNG dump): the VGA faces of the Debian console fonts (PSF,
// gzip), 8 pixels wide and 8, 14 or 16 lines high, with each CP437 byte
// found through the font's Unicode table. Loaded once, outside any signal
// handler, into static storage; a byte the font lacks shows as a box, and
// without any font file every character but the blank shows as a box.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Where the fonts are looked for; KALVO_FONT_DIR replaces it.
constexpr const char* console_font_dir = "/usr/share/consolefonts";

// Loads the 8-, 14- and 16-line faces; true when at least one was found.
// Later calls change nothing.
bool console_fonts_load();

// The glyph of a CP437 byte in the face for a character height (8, 14 or
// 16; other heights take the nearest): height bytes, bit 7 the leftmost
// pixel.
const uint8_t* console_glyph(uint8_t ch, int height);

// The same, the fonts loaded at the first call: the video BIOS's glyphs
// for text in graphics modes.
const uint8_t* console_font_glyph(uint8_t ch, int height);

}  // namespace kalvo::platform
