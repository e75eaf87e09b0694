// The terminal front end's renderer: turns the displayed text page into the
// escape sequences that bring a terminal (ANSI/xterm) up to date, writing
// only the cells that changed since the last frame.
//
// Size. A terminal as large as the screen or larger shows it at its top
// left. A smaller one shows the part that fits, less its last row, which
// says which rows and columns are shown; the part follows the cursor, so
// that the line being typed stays in sight (an 80x24 terminal shows rows 3
// to 25 of a full 80x25 screen while the cursor is on the last row). A new
// terminal size, geometry or part redraws everything.
//
// Colours: attribute = background * 16 + foreground. Foregrounds 0..7 are
// SGR 30..37, 8..15 the bright 90..97; backgrounds 0..7 are 40..47, and
// attribute bit 7 (blink on a VGA that blinks) shows as the bright
// background 100..107, as on a VGA set for 16 background colours. The PC's
// colour order (blue = 1, red = 4) is turned into the terminal's (red = 1,
// blue = 4).
#pragma once
#include <atomic>
#include <cstdint>

namespace kalvo::platform {

// Buffered writes to the terminal. Output is dropped once cancel is set: the
// terminal is being given back.
struct TerminalOutput {
    int fd = 1;
    const std::atomic<bool>* cancel = nullptr;
    int length = 0;
    unsigned long long total = 0;  // bytes put so far
    char buffer[8192];

    void put(const char* s, int n);
    void put(const char* s);
    void put(char c) { put(&c, 1); }
    void number(int v);
    void flush();
};

// One frame: the page's cells (character low, attribute high) and cursor,
// and the terminal's size (0 when unknown: the screen is taken to fit).
struct ScreenFrame {
    const volatile uint16_t* cells;  // rows x cols
    int cols, rows;
    int cursor_x, cursor_y;
    bool cursor_visible, cursor_block;
    int term_cols = 0, term_rows = 0;
};

// The cursor to column x, row y (from 0).
void terminal_move_to(TerminalOutput& out, int x, int y);

// What the terminal shows, as far as the renderer knows.
struct TerminalShadow {
    static constexpr int max_cols = 132, max_rows = 64;  // every mode's grid
    uint16_t cells[max_rows * max_cols];  // by terminal position
    int cols = 0, rows = 0;               // the screen's geometry
    int term_cols = 0, term_rows = 0;
    int view_x = 0, view_y = 0;           // the screen cell at the terminal's top left
    bool valid = false;  // false: clear the terminal and draw every cell
    int attr = -1;       // colours last selected; -1 unknown
    int cursor_x = -1, cursor_y = -1;
    int cursor_shown = -1;  // 1 shown, 0 hidden, -1 unknown
    int cursor_style = -1;  // DECSCUSR style last sent; -1 unknown
};

// Writes what differs between the shadow and the frame, then the cursor;
// the shadow then describes the frame. Returns whether anything was written.
bool render_frame(const ScreenFrame& frame, TerminalShadow& shadow, TerminalOutput& out);

// Taking the terminal: the alternate screen, no autowrap (the last column is
// written without scrolling), the keypad in application mode (its keys
// then come as the keypad's own, not as the digits or grey cursor keys
// they would share codes with), in
// xterm, Alt as an ESC prefix (its default sends 8-bit characters, which
// the US keyboard cannot type), the previous setting saved, and the keys
// that have no code of their own reported with their modifiers (xterm's
// modifyOtherKeys 1: Ctrl+Enter and Shift+Enter, which the editor binds,
// come as "ESC [ 27 ; m ; 13 ~" or "ESC [ 13 ; m u"; the keys that have a
// code keep it). Giving it back: colours, autowrap, cursor style and
// visibility as the terminal's defaults, the keypad normal, Alt and the
// key reports as they were, then the main screen.
inline constexpr char terminal_enter_sequence[] =
    "\x1b[?1049h\x1b[?7l\x1b=\x1b[?1036s\x1b[?1036h\x1b[>4;1m";
inline constexpr char terminal_leave_sequence[] =
    "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b>\x1b[>4m\x1b[?1036r\x1b[?1049l";

// A frame is one synchronized update (DEC private mode 2026, which the
// terminals that lack it ignore): the terminal shows it whole, never half
// drawn, however many writes it takes. Giving the terminal back ends an
// update that a cancelled frame left open.
inline constexpr char terminal_frame_begin[] = "\x1b[?2026h";
inline constexpr char terminal_frame_end[] = "\x1b[?2026l";

}  // namespace kalvo::platform
