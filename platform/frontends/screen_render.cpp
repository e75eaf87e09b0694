/*
 * Compares one text page with a shadow of what the terminal already shows and emits escape
 * sequences for the difference. render_frame clips the grid to the shadow's limits, chooses the
 * part to show, clears and repaints if size, geometry or part changed, then draws differing cells
 * and settles the cursor. Each step puts its bytes into a TerminalOutput and records the result in
 * the TerminalShadow, which lets the next frame skip it. Bytes leave the buffer when it fills or
 * when the caller flushes.
 */
#include "platform/frontends/screen_render.h"

#include <cstring>

#include "platform/frontends/cp437.h"
#include "platform/frontends/screen_write.h"

namespace kalvo::platform {

namespace {

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light gray) to the terminal's colour number.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// DECSCUSR styles: blinking block and blinking underline, like the VGA's.
constexpr int style_block = 1, style_underline = 3;

// Attribute 0x1E has foreground 14 and background 1, so it becomes ESC [ 93;44 m: 90 +
// ansi_colour[6] and 40 + ansi_colour[1].
void select_colours(TerminalOutput& out, int attr) {
    int fore = attr & 15, back = (attr >> 4) & 15;
    out.put("\x1b[");
    out.number((fore < 8 ? 30 : 90) + ansi_colour[fore & 7]);
    out.put(';');
    out.number((back < 8 ? 40 : 100) + ansi_colour[back & 7]);
    out.put('m');
}

void show_cursor(TerminalOutput& out, TerminalShadow& s, bool shown) {
    // The unknown state -1 equals neither 0 nor 1, so the first call writes its sequence whichever
    // way it asks.
    if (s.cursor_shown == int(shown)) return;
    out.put(shown ? "\x1b[?25h" : "\x1b[?25l");
    s.cursor_shown = shown;
}

// The part of the screen that the terminal shows.
struct View {
    int x, y;        // its top left cell
    int cols, rows;  // its size
    bool note;       // the terminal is smaller: its last row says so
};

// Moves the shown part as little as keeps the cursor inside it.
int follow(int view, int cursor, int shown, int total) {
    // A cursor outside the page, or the -1 that place_view passes for a hidden one, does not move
    // the part. With 23 of 25 rows shown from row 0, a cursor on row 24 gives 24 - 23 + 1 = 2,
    // which the note calls rows 3-25.
    if (cursor >= 0 && cursor < total) {
        if (cursor < view) view = cursor;
        if (cursor >= view + shown) view = cursor - shown + 1;
    }
    if (view > total - shown) view = total - shown;
    return view < 0 ? 0 : view;
}

View place_view(const ScreenFrame& f, int cols, int rows, const TerminalShadow& s) {
    // An unknown terminal size counts as large enough, so the whole grid is drawn without a note.
    if (f.term_cols <= 0 || f.term_rows <= 0 || (cols <= f.term_cols && rows <= f.term_rows))
        return View{0, 0, cols, rows, false};
    // The note takes a row even when only the width is short. A terminal of one row leaves v.rows
    // at 0: no cells are drawn and the note says there is no room.
    View v{0, 0, cols < f.term_cols ? cols : f.term_cols,
           rows < f.term_rows - 1 ? rows : f.term_rows - 1, true};
    bool cursor_shown = f.cursor_visible;
    v.x = follow(s.view_x, cursor_shown ? f.cursor_x : -1, v.cols, cols);
    v.y = follow(s.view_y, cursor_shown ? f.cursor_y : -1, v.rows, rows);
    return v;
}

// " rows 3-25, columns 1-80 of the 80x25 screen shown ", as much as the row
// takes, in reverse video.
void draw_note(const View& v, int cols, int rows, int term_cols, int term_rows, TerminalOutput& out) {
    char note[TerminalShadow::max_cols * 2];
    int n = 0;
    auto text = [&](const char* t) {
        while (*t && n < int(sizeof note)) note[n++] = *t++;
    };
    // Digits come out lowest first and are copied backwards; the do loop gives 0 its one digit.
    auto number = [&](int value) {
        char digits[12];
        int d = 0;
        do digits[d++] = char('0' + value % 10), value /= 10;
        while (value);
        while (d && n < int(sizeof note)) note[n++] = digits[--d];
    };
    if (v.rows > 0) {
        text(" rows ");
        number(v.y + 1), text("-"), number(v.y + v.rows);
        text(", columns ");
        number(v.x + 1), text("-"), number(v.x + v.cols);
        text(" of the ");
    } else {
        text(" no room for the ");
    }
    number(cols), text("x"), number(rows), text(v.rows > 0 ? " screen shown " : " screen ");
    terminal_move_to(out, 0, term_rows - 1);
    out.put("\x1b[0;7m");
    int width = term_cols < int(sizeof note) ? term_cols : int(sizeof note);
    // Blanks extend the reverse video to the full width, and a longer note is cut there.
    for (int i = 0; i < width; ++i) out.put(i < n ? note[i] : ' ');
    out.put("\x1b[0m");
}

// Draws the changed cells of the shown part; returns whether any was drawn.
bool draw_cells(const ScreenFrame& f, const View& v, bool all, TerminalShadow& s,
                TerminalOutput& out) {
    bool drawn = false;
    int at_x = -1, at_y = -1;  // where the terminal's cursor is, -1 unknown
    for (int y = 0; y < v.rows; ++y) {
        for (int x = 0; x < v.cols; ++x) {
            // Read once from the volatile page, so the glyph drawn and the value remembered agree
            // even if the program writes the cell meanwhile. The page is indexed by its own width,
            // the shadow by terminal position with a fixed stride.
            uint16_t cell = f.cells[(v.y + y) * f.cols + v.x + x];
            uint16_t& seen = s.cells[y * TerminalShadow::max_cols + x];
            if (!all && seen == cell) continue;
            if (!drawn) show_cursor(out, s, false);  // no cursor flying over the screen
            drawn = true;
            // Writing a glyph advances the terminal's cursor, so a run of changed neighbours needs
            // one move only.
            if (at_x != x || at_y != y) terminal_move_to(out, x, y);
            if (s.attr != cell >> 8) select_colours(out, s.attr = cell >> 8);
            char glyph[cp437_utf8_max];
            out.put(glyph, cp437_to_utf8(uint8_t(cell), glyph));
            seen = cell;
            // Without autowrap the cursor stays on the last column.
            at_x = x + 1 < v.cols ? x + 1 : -1;
            at_y = y;
        }
    }
    return drawn;
}

}  // namespace

void TerminalOutput::put(const char* s, int n) {
    // Counts bytes that flush later drops too; draw_frame compares this total to tell whether a
    // frame put anything.
    total += unsigned(n > 0 ? n : 0);
    while (n > 0) {
        if (length == int(sizeof buffer)) flush();
        int room = int(sizeof buffer) - length;
        int part = n < room ? n : room;
        std::memcpy(buffer + length, s, size_t(part));
        length += part;
        s += part;
        n -= part;
    }
}

void TerminalOutput::put(const char* s) { put(s, int(std::strlen(s))); }

void TerminalOutput::number(int v) {
    char digits[12];
    int n = 0;
    // Negating as unsigned keeps the most negative int in range.
    unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
    do digits[n++] = char('0' + u % 10), u /= 10;
    while (u);
    if (v < 0) put('-');
    while (n) put(digits[--n]);
}

void TerminalOutput::flush() {
    // Emptied even when cancelled, or put would find no room and loop for ever.
    int n = length;
    length = 0;
    if (!(cancel && cancel->load())) screen_write(fd, buffer, size_t(n));
}

void terminal_move_to(TerminalOutput& out, int x, int y) {
    // The terminal counts from 1 and takes the row first: x 0, y 24 becomes ESC [ 25;1 H.
    out.put("\x1b[");
    out.number(y + 1);
    out.put(';');
    out.number(x + 1);
    out.put('H');
}

bool render_frame(const ScreenFrame& f, TerminalShadow& s, TerminalOutput& out) {
    int cols = f.cols < TerminalShadow::max_cols ? f.cols : TerminalShadow::max_cols;
    int rows = f.rows < TerminalShadow::max_rows ? f.rows : TerminalShadow::max_rows;
    View v = place_view(f, cols, rows, s);
    // After any of these changes the remembered cells no longer match their terminal positions, so
    // comparing them would leave stale text.
    bool all = !s.valid || s.cols != cols || s.rows != rows || s.term_cols != f.term_cols ||
               s.term_rows != f.term_rows || s.view_x != v.x || s.view_y != v.y;
    bool wrote = false;
    if (all) {
        out.put("\x1b[0m\x1b[2J");  // default colours, or the clear paints the last ones
        // The reset above dropped the selected colours; -1 matches no attribute, so the first cell
        // drawn selects its own.
        s.attr = -1;
        s.cols = cols;
        s.rows = rows;
        s.term_cols = f.term_cols;
        s.term_rows = f.term_rows;
        s.view_x = v.x;
        s.view_y = v.y;
        s.valid = true;
        s.cursor_x = s.cursor_y = -1;
        wrote = true;
        // Everything the note says depends on values compared for a full redraw, so it needs
        // drawing only here.
        if (v.note) {
            show_cursor(out, s, false);
            draw_note(v, cols, rows, f.term_cols, f.term_rows, out);
        }
    }
    if (draw_cells(f, v, all, s, out)) {
        wrote = true;
        s.cursor_x = s.cursor_y = -1;  // drawing moved it
    }
    // From page to terminal coordinates; a cursor that falls outside the shown part is hidden.
    int x = f.cursor_x - v.x, y = f.cursor_y - v.y;
    bool shown = f.cursor_visible && x >= 0 && x < v.cols && y >= 0 && y < v.rows;
    if (shown) {
        int style = f.cursor_block ? style_block : style_underline;
        if (s.cursor_style != style) {
            out.put("\x1b[");
            out.number(style);
            out.put(" q");
            s.cursor_style = style;
            wrote = true;
        }
        if (s.cursor_x != x || s.cursor_y != y) {
            terminal_move_to(out, x, y);
            s.cursor_x = x;
            s.cursor_y = y;
            wrote = true;
        }
    }
    // Tested before show_cursor, which overwrites the field. Drawing cells hid the cursor, so it
    // is shown again here, after its move.
    if (s.cursor_shown != int(shown)) wrote = true;
    show_cursor(out, s, shown);
    return wrote;
}

}  // namespace kalvo::platform
