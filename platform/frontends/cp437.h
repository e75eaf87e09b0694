// The PC's character set (code page 437) and UTF-8: the screen holds CP437
// bytes, the host terminal and files speak UTF-8.
#pragma once
#include <cstdint>

namespace kalvo::platform {

// The character the screen shows for a CP437 byte. 0x01..0x1F and 0x7F are
// the PC's picture glyphs (the BIOS writes them as glyphs); 0x00 shows blank.
uint16_t cp437_to_unicode(uint8_t ch);

// Writes the UTF-8 form of what the byte shows (1 to 3 bytes) to out;
// returns the byte count.
int cp437_to_utf8(uint8_t ch, char* out);

// Longest UTF-8 form of one CP437 character.
constexpr int cp437_utf8_max = 3;

// Converts count screen cells (character in the low byte, attribute in the
// high byte) to UTF-8; out must hold count * cp437_utf8_max bytes. Returns the
// byte count. Async-signal-safe: the exit paths write the screen with it.
int cp437_cells_to_utf8(const volatile uint16_t* cells, int count, char* out);

// The CP437 byte for a Unicode character: ASCII and the C0 controls map to
// themselves (typed keys), the glyphs of the table to their byte; -1 when the
// character has no CP437 form.
int cp437_from_unicode(uint32_t code_point);

// Decodes one UTF-8 sequence of the n bytes at s. Returns the bytes it takes
// (0 when the sequence is cut short and more bytes are needed) and stores the
// CP437 byte in *code, or -1 for a character without CP437 form or for bytes
// that are not UTF-8 (which take 1 byte).
int cp437_from_utf8(const unsigned char* s, int n, int* code);

}  // namespace kalvo::platform
