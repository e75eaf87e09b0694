// The PC character set against UTF-8, both ways.
#include <gtest/gtest.h>

#include <string>

#include "platform/frontends/cp437.h"

namespace kalvo::platform {
namespace {

// The converter reports how many bytes it wrote, and the string is built from that count, so out
// needs no terminating zero.
std::string utf8_of(uint8_t ch) {
    char out[cp437_utf8_max];
    return std::string(out, size_t(cp437_to_utf8(ch, out)));
}

TEST(Cp437, GlyphsSpotChecks) {
    struct Case {
        uint8_t byte;
        const char* utf8;
    } cases[] = {
        {0xB3, "│"}, {0xDB, "█"}, {0x00, " "}, {0x20, " "}, {0x7F, "⌂"}, {0xE1, "ß"},
        {0x41, "A"}, {0x01, "☺"}, {0x0D, "♪"}, {0x1B, "←"}, {0x80, "Ç"}, {0xC9, "╔"},
        {0xFB, "√"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_of(c.byte), c.utf8) << int(c.byte);
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
    // Starts at 1 because byte 0x00 shows as a space, as 0x20 does, and a space can come back as
    // only one of the two.
    for (int b = 1; b < 256; ++b) {
        EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(uint8_t(b))), b) << b;
        std::string s = utf8_of(uint8_t(b));
        // -2 is neither a byte nor the -1 of a failed decode, so a code left unwritten shows up.
        int code = -2;
        EXPECT_EQ(cp437_from_utf8(reinterpret_cast<const unsigned char*>(s.data()), int(s.size()), &code),
                  int(s.size()));
        EXPECT_EQ(code, b);
    }
}

// The low byte of a cell is the character and the high byte the attribute: 0x07C4 gives 0xC4, "─",
// and 0x4F00 gives byte 0, a space.
TEST(Cp437, CellsConvertCharactersAndIgnoreAttributes) {
    const uint16_t cells[] = {0x1E41, 0x07C4, 0x4F00, 0x0720};
    char out[4 * cp437_utf8_max];
    EXPECT_EQ(std::string(out, size_t(cp437_cells_to_utf8(cells, 4, out))), "A─  ");
}

TEST(Cp437, DecodingUtf8) {
    struct Case {
        const char* bytes;
        int length;  // bytes offered
        // 0 asks for more input; with code -1 a positive count says how much to skip. "\xE2x" uses
        // 1, which leaves the x to be decoded next.
        int used;
        int code;
    } cases[] = {
        {"\x03", 1, 1, 0x03},          // controls stay (typed keys)
        {"ß", 2, 2, 0xE1},
        {"β", 2, 2, 0xE1},             // the usual stand-in for the sharp s
        {"│", 3, 3, 0xB3},
        {"│", 2, 0, -1},               // cut short: more bytes needed
        {"\xE2x", 2, 1, -1},           // broken sequence
        {"\x80", 1, 1, -1},            // stray continuation byte
        {"\xE0\x80\x8A", 3, 3, -1},    // overlong line feed
        {"€", 3, 3, -1},               // no CP437 form
        {"\xF0\x9F\x98\x80", 4, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        int code = -2;
        EXPECT_EQ(cp437_from_utf8(reinterpret_cast<const unsigned char*>(c.bytes), c.length, &code), c.used);
        EXPECT_EQ(code, c.code);
    }
}

}  // namespace
}  // namespace kalvo::platform
