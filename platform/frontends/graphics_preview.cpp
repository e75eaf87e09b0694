/*
 * Shows a graphics mode picture in a text terminal, each character cell standing for two areas of
 * the picture, one above the other. preview_graphics renders the picture into a static buffer,
 * which the colour helpers then read, fits it to the terminal and reduces each area to one colour.
 * The caller's PreviewShadow remembers the colours last sent, so a later call sends only the cells
 * that changed.
 */
#include "platform/frontends/graphics_preview.h"

#include "platform/frontends/screen_picture.h"

namespace kalvo::platform {
namespace {

uint8_t picture[frame_max_bytes];
// One above the largest 24-bit colour, so a shadow cell set to it never matches and is always
// drawn.
constexpr uint32_t unknown = 1u << 24;

uint32_t rgb_at(int width, int x, int y) {
    const uint8_t* p = picture + (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The colour a cell's half stands for: the first pixel of its area that is
// not the background (the picture's most common colour), so that
// one-pixel lines survive the scaling; else the background.
uint32_t area_colour(int width, int x0, int x1, int y0, int y1, uint32_t background) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t c = rgb_at(width, x, y);
            if (c != background) return c;
        }
    return background;
}

void colour(TerminalOutput& out, int sgr, uint32_t c) {
    out.put("\x1b[");
    out.number(sgr);
    out.put(";2;");
    out.number(int(c >> 16));
    out.put(';');
    out.number(int((c >> 8) & 0xFF));
    out.put(';');
    out.number(int(c & 0xFF));
    out.put('m');
}

// The picture's most common colour, from a grid of samples.
uint32_t background_of(const FrameInfo& f) {
    constexpr int grid = 32, most = 16;
    uint32_t colours[most];
    int counts[most], known = 0;
    for (int gy = 0; gy < grid; ++gy)
        for (int gx = 0; gx < grid; ++gx) {
            // The samples are spread evenly: in a picture 640 pixels wide, every 20th column is
            // read.
            uint32_t c = rgb_at(f.width, gx * f.width / grid, gy * f.height / grid);
            int i = 0;
            while (i < known && colours[i] != c) ++i;
            if (i == known) {
                // With 16 colours already recorded, a new one is ignored; those known go on being
                // counted.
                if (known == most) continue;
                colours[known] = c, counts[known++] = 0;
            }
            ++counts[i];
        }
    int best = 0;
    for (int i = 1; i < known; ++i)
        if (counts[i] > counts[best]) best = i;
    return colours[best];
}

}  // namespace

bool preview_graphics(PreviewShadow& s, TerminalOutput& out, int term_cols, int term_rows) {
    FrameInfo f = render_picture(picture);
    if (!f.graphics || f.width == 0) return false;
    if (term_cols < 2 || term_rows < 2) term_cols = 80, term_rows = 25;
    // Keep the aspect: a cell is about twice as high as wide, two pixels
    // high in half blocks.
    int rows = term_rows - 1, cols = term_cols;
    // The last terminal row is kept for the mode's name. A 320x200 picture on an 80x25 terminal
    // has 24 rows: 80 * 200 exceeds 48 * 320, so the height limits and cols becomes 76.
    if (cols * f.height > rows * 2 * f.width) cols = rows * 2 * f.width / f.height;
    else rows = cols * f.height / (2 * f.width);
    if (cols < 1) cols = 1;
    if (rows < 1) rows = 1;
    // Keeps every index r * cols + c within the shadow's arrays.
    if (cols * rows > PreviewShadow::max_cells) rows = PreviewShadow::max_cells / cols;
    if (!s.valid || s.cols != cols || s.rows != rows || s.width != f.width || s.height != f.height) {
        out.put("\x1b[0m\x1b[2J\x1b[?25l");
        // The screen was just cleared, so the remembered colours no longer hold and every cell
        // must be sent again.
        for (int i = 0; i < cols * rows; ++i) s.top[i] = s.bottom[i] = unknown;
        s.cols = cols, s.rows = rows, s.width = f.width, s.height = f.height, s.valid = true;
        char name[40];
        describe_mode(f, name, sizeof name);
        terminal_move_to(out, 0, term_rows - 1);
        out.put("\x1b[0mgraphics mode ");
        out.put(name);
    }
    uint32_t background = background_of(f);
    for (int r = 0; r < rows; ++r) {
        int y0 = 2 * r * f.height / (2 * rows), ym = (2 * r + 1) * f.height / (2 * rows),
            y1 = (2 * r + 2) * f.height / (2 * rows);
        bool placed = false;
        for (int c = 0; c < cols; ++c) {
            int x0 = c * f.width / cols, x1 = (c + 1) * f.width / cols;
            // A picture smaller than the cell grid can give an empty range; it is widened to one
            // pixel so that the cell still gets a colour from its own place.
            uint32_t top = area_colour(f.width, x0, x1 > x0 ? x1 : x0 + 1, y0, ym > y0 ? ym : y0 + 1, background);
            uint32_t bottom = area_colour(f.width, x0, x1 > x0 ? x1 : x0 + 1, ym, y1 > ym ? y1 : ym + 1, background);
            int i = r * cols + c;
            if (s.top[i] == top && s.bottom[i] == bottom) {
                // A skipped cell leaves the cursor behind, so the next changed cell must position
                // it. Within a run of changed cells, printing moves it along.
                placed = false;
                continue;
            }
            if (!placed) terminal_move_to(out, c, r);
            placed = true;
            colour(out, 38, top);
            colour(out, 48, bottom);
            // The foreground colour paints the upper half and the background colour shows as the
            // lower half.
            out.put("\xe2\x96\x80");  // U+2580 upper half block
            s.top[i] = top, s.bottom[i] = bottom;
        }
    }
    // Later terminal output would otherwise take on the last cell's colours.
    out.put("\x1b[0m");
    return true;
}

}  // namespace kalvo::platform
