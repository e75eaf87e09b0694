/*
 * Reads gzipped PSF1 console fonts into static tables of glyph bitmaps indexed by CP437 byte, one
 * table for each of three heights. The load runs once: for each height the first usable family
 * wins, its Unicode table maps characters to glyphs, and boxes fill the gaps. Lookups then only
 * index the tables, so console_glyph needs console_fonts_load to have run, while
 * console_font_glyph sees to that itself.
 */
#include "platform/frontends/console_font.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frontends/cp437.h"

namespace kalvo::platform {
namespace {

constexpr int face_heights[3] = {8, 14, 16};
// The PSF1 fonts of the console: at most 512 glyphs of 16 bytes, then the
// Unicode table (u16 code points, FFFFh after each glyph's list).
constexpr int max_glyphs = 512, max_height = 32;
constexpr size_t max_file = 4 + max_glyphs * max_height + 64 * 1024;

struct Face {
    bool loaded;
    uint8_t glyphs[256][max_height];  // by CP437 byte
};
Face faces[3];
bool attempted = false;

const char* const families[] = {"Uni2", "Uni1", "Lat15"};

// At height 8, rows 1 and 6 are the horizontal edges, rows 2 to 5 the two sides, and rows 0 and 7
// stay empty to separate lines of text.
void box_glyph(uint8_t* g, int height) {
    for (int i = 0; i < height; ++i) g[i] = (i == 1 || i == height - 2) ? 0x7E : 0x42;
    g[0] = g[height - 1] = 0;
}

// The glyph index of a code point in the table, or -1.
int glyph_of(const uint8_t* table, size_t size, int count, uint16_t code_point) {
    int glyph = 0;
    for (size_t i = 0; i + 1 < size && glyph < count; i += 2) {
        uint16_t u = uint16_t(table[i] | table[i + 1] << 8);
        // Each FFFFh moves on to the next glyph: with the list 0041h, FFFFh, 0042h, FFFFh, code
        // point 0042h gives glyph 1.
        if (u == 0xFFFF) ++glyph;
        else if (u == code_point) return glyph;
    }
    return -1;
}

bool load_face(Face& face, int height, const char* dir) {
    static uint8_t data[max_file];
    for (const char* family : families) {
        char path[1024];
        std::snprintf(path, sizeof path, "%s/%s-VGA%d.psf.gz", dir, family, height);
        gzFile f = gzopen(path, "rb");
        if (!f) continue;
        int n = gzread(f, data, sizeof data);
        gzclose(f);
        // PSF1: 36h 04h, mode (bit 0: 512 glyphs, bit 1: Unicode table), height.
        if (n < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != height || !(data[2] & 2)) continue;
        int count = (data[2] & 1) ? 512 : 256;
        size_t glyphs_end = 4 + size_t(count) * height;
        // Past this check every glyph index below count has its full bitmap in data, so the copy
        // below stays inside what was read.
        if (size_t(n) < glyphs_end) continue;
        for (int ch = 0; ch < 256; ++ch) {
            int g = ch == 0 ? -1 : glyph_of(data + glyphs_end, size_t(n) - glyphs_end, count, cp437_to_unicode(uint8_t(ch)));
            if (ch == 0 || cp437_to_unicode(uint8_t(ch)) == 0x20) std::memset(face.glyphs[ch], 0, max_height);
            else if (g < 0) box_glyph(face.glyphs[ch], height);
            else std::memcpy(face.glyphs[ch], data + 4 + size_t(g) * height, size_t(height));
        }
        face.loaded = true;
        return true;
    }
    for (int ch = 0; ch < 256; ++ch) {
        if (ch == 0 || ch == 0x20 || ch == 0xFF) std::memset(face.glyphs[ch], 0, max_height);
        else box_glyph(face.glyphs[ch], height);
    }
    return false;
}

}  // namespace

bool console_fonts_load() {
    static bool any = false;
    if (attempted) return any;
    attempted = true;
    const char* dir = std::getenv("KALVO_FONT_DIR");
    if (!dir || !*dir) dir = console_font_dir;
    // load_face stands left of the || so that it runs for every height; the other way round, the
    // first success would skip the remaining faces.
    for (int i = 0; i < 3; ++i) any = load_face(faces[i], face_heights[i], dir) || any;
    return any;
}

const uint8_t* console_glyph(uint8_t ch, int height) {
    // Heights up to 10 take the 8-line face, 11 to 15 the 14-line one, and the rest the 16-line
    // one.
    int face = height <= 10 ? 0 : height <= 15 ? 1 : 2;
    return faces[face].glyphs[ch];
}

const uint8_t* console_font_glyph(uint8_t ch, int height) {
    console_fonts_load();
    return console_glyph(ch, height);
}

}  // namespace kalvo::platform
