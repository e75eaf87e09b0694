/*
 * Draws pages over the editor's screen, waits in a key loop for Escape and then redraws what was
 * covered. The buffer list reads the buffer records row by row and takes the whole screen. The
 * help page is built one row at a time in character and attribute arrays, and each row is then
 * sent out in runs of one colour. Sizes and colours come from the shared screen record, which must
 * be filled before a command here runs.
 */
#include "editor/editor_pages.h"

#include <cstring>

#include "console/keyboard_driver.h"
#include "console/video_services.h"
#include "editor/buffer_records.h"
#include "editor/editor_screen.h"
#include "editor/text_lines.h"
#include "kernel/system_vars.h"

namespace kalvo::editor {
namespace {

constexpr uint16_t key_escape = 0x1B;
constexpr uint16_t key_page_up = 0x0149, key_page_down = 0x0151;
// The bit that tells a grey key from its keypad twin: 0x01C9 with it cleared is 0x0149, the
// page-up code.
constexpr uint8_t grey_bit = 0x80;

// The keys of the cursor block and their grey copies alike.
uint16_t without_grey(uint16_t code) { return uint16_t(code & ~grey_bit); }

// Other keys are read and dropped.
void wait_for_escape() {
    while (key_wait() != key_escape) {
    }
}

void put(int32_t x, int32_t y, const char* text, uint8_t attr) {
    put_text(x, y, text, uint32_t(std::strlen(text)), attr);
}

// ---- the buffer list

constexpr const char* buffer_key_prefix[4] = {"    ", "Shft", "Ctrl", " Alt"};

// The blank-padded name of buffer k's key, 8 characters: "     F1 " ..
// "    F10 ", "Shft F1 " .. "Shft F10", and so on.
void buffer_key_name(int k, char (&out)[9]) {
    // k must be 0 to 39, as there are four prefixes. k = 12 gives prefix 1 and f = 3, so "Shft F3
    // "; k = 19 gives f = 10 and "Shft F10".
    int f = k % 10 + 1;
    std::memcpy(out, buffer_key_prefix[k / 10], 4);
    // Copying 5 bytes brings the terminating NUL along; index 6 is where the pattern's 1 stands,
    // replaced here by f's digit.
    if (f < 10) std::memcpy(out + 4, " F1 ", 5), out[6] = char('0' + f);
    else if (k < 10) std::memcpy(out, "    F10 ", 9);
    else std::memcpy(out + 4, " F10", 5);
}

void draw_buffer_row(int32_t y, int k) {
    const BufferRecord& r = buffer(k);
    uint8_t attr = screen.normal_text;
    put(0, y, r.resident == flag_on ? " " : "D", attr);
    put_number(2, y, uint32_t(k + 1), 2, attr);
    char key[9];
    buffer_key_name(k, key);
    put(7, y, key, attr);
    // At most 53 characters, columns 15 to 67, which leaves two blank columns before the size.
    // strnlen also bounds the read when no NUL comes within them.
    put_text(15, y, r.file_name, uint32_t(strnlen(r.file_name, 53)), attr);
    // The size follows the same flag as the D mark: without it the record's saved_size is shown.
    put_number(70, y, r.resident == flag_on ? r.size : r.saved_size, 6, attr);
    if (r.modified == flag_on) put(78, y, "*", attr);
}

void draw_buffer_page(int first) {
    int32_t h = screen.height;
    // Seven rows belong to the frame, three above and four below. With 25 rows a page holds 18
    // buffers, on rows 3 to 20.
    int per_page = h - 7;
    // Blanking the whole page first removes the previous one, so draw_buffer_row can leave out the
    // "*" of an unmodified buffer and rows past the last buffer stay empty.
    for (int32_t y = 3; y < 3 + per_page; ++y) clear_row(y, screen.normal_text);
    for (int i = 0; i < per_page && first + i < buffer_count; ++i) draw_buffer_row(3 + i, first + i);
}

void draw_buffer_list_frame() {
    int32_t h = screen.height;
    uint8_t attr = screen.normal_text;
    clear_screen(attr);
    put_cells(0, 0, '-', 80, attr);
    put(0, 1, "Buffer Key     File                                                   Size   Alt", attr);
    put_cells(0, 2, '-', 80, attr);
    put_cells(0, h - 4, '-', 80, attr);
    put(0, h - 3, "<ESC> to abort  <PgUp> for previous page (if any)  <PgDn> for next page (if any)", attr);
    // Two columns short of 80: the ">" takes column 78 and the waiting cursor column 79.
    put_cells(0, h - 2, '-', 78, attr);
    put(78, h - 2, ">", attr);
    put(0, h - 1, "Memory used: ", attr);
    uint32_t used = editor_state.used, size = sys.EditorBufferSize;
    put_number(13, h - 1, used, 7, attr);
    put(20, h - 1, " / ", attr);
    put_number(23, h - 1, size, 7, attr);
    put(30, h - 1, " (", attr);
    // Widened to 64 bits before the multiplication, because used * 100 overflows 32 bits from
    // 42,949,673 on. The division drops the fraction, so 999 of 1000 shows 99.
    put_number(32, h - 1, uint32_t(uint64_t(used) * 100 / size), 7, attr);
    put(39, h - 1, "%)", attr);
}

// ---- the help page

struct HelpEntry {
    const char* key;  // marked: {} the key's colour, [] the modifier's
    const char* text;
};
struct HelpRow {
    // Filled from the left: an entry with a null key ends the row, and entries after it are not
    // drawn.
    HelpEntry entries[3];
};

// 0xAE, 0xAF, 0xC1, 0xC2: the arrows left, right, up, down; 0xB0 the
// Backspace symbol.
constexpr HelpRow command_rows[17] = {
    {{{"{\xAE/\xAF}", "Prev/Next char"}, {"[^]{\xAE/\xAF}", "Prev/Next word"}, {"[^]{Y}", "Ins File header"}}},
    {{{"{\xC1/\xC2}", "Prev/Next line"}, {"[^]{\xC1/\xC2}", "Scroll Up/Down"}, {"[^]{Z}", "Ins Word header"}}},
    {{{"{PgUp/PgDn}", "Page Up/Down"}, {"[^]{PgUp/PgDn}", "Begin/End screen"}, {"[s]{Enter}", "Gto commt field"}}},
    {{{"{Home/End}", "Begin/End line"}, {"[^]{Home/End}", "Begin/End text"}, {nullptr, nullptr}}},
    {{{"{Enter}", "Skip to next line"}, {"[@]{Enter}", "Goto line #"}, {"[^]{Enter}", "List/Goto word"}}},
    {{{"{Del}", "Del char under curs"}, {"{\xB0}", "Del char left"}, {nullptr, nullptr}}},
    {{{"[^]{Ins}", "Del to end of line"}, {"[^]{Del}", "Del right word"}, {"[@]{Del}", "Delete line"}}},
    {{{"[@]{\xC1}", "Join line"}, {"[@]{\xC2}", "Break line"}, {"[@]{Ins}", "Insert line"}}},
    {{{"[^]{L}", "Load a new file"}, {"[^]{S}", "Save file"}, {"[^]{V}", "Save file as"}}},
    {{{"[^]{B}", "Save block in file"}, {"[^]{N}", "Insert a file"}, {nullptr, nullptr}}},
    {{{"{F1...F10}", "Select buffer #"}, {"[^]{E}", "Buffer selection"}, {"[^]{T}", "Abort buffer"}}},
    {{{"[^]{Q}", "Save, Quit"}, {"[^]{X}", "Save, Quit, Load"}, {"[^]{U}", "Save all buff."}}},
    {{{"{Ins}", "Toggle ins/ovr"}, {"[^]{C}", "Macro learn"}, {nullptr, nullptr}}},
    {{{"[^]{F}", "Find"}, {"[^]{R}", "Replace"}, {"[^]{A}", "Last find/repl"}}},
    {{{"{F11}", "Mark current line"}, {"{F12}", "Goto marked line"}, {nullptr, nullptr}}},
    {{{"{Pad -}", "Copy sel. to scrap"}, {"{Pad +}", "Paste scrap"}, {nullptr, nullptr}}},
    {{{"{Pad *}", "Copy line to scrap"}, {"{Grey /}", "Cut line to scrap"}, {nullptr, nullptr}}},
};
// The columns where entries start unless the one before runs too far; help_row then moves them
// right.
constexpr int entry_columns[3] = {2, 28, 54};

// Writes marked text from column x: the marks change the colour and are not
// shown; the stored arrow codes show as the arrows.
struct HelpWriter {
    char (&chars)[help_columns];
    uint8_t (&attrs)[help_columns];
    // The next column to write. It is kept between calls, so a key, a blank and a text written in
    // turn join up.
    int x;

    // The colour starts again at norm_help on each call. Writing stops at help_columns, which
    // keeps a long text inside the arrays.
    void write(const char* marked) {
        uint8_t attr = screen.norm_help;
        for (const char* p = marked; *p && x < help_columns; ++p) {
            uint8_t c = uint8_t(*p);
            switch (c) {
                // In the mark cases continue goes on with the for loop and skips the store and
                // ++x; break only leaves the switch, so a translated arrow is stored. "{F11}"
                // therefore takes three columns.
                case '{': attr = screen.keys_help; continue;
                case '[': attr = screen.alt_help; continue;
                case '}':
                case ']': attr = screen.norm_help; continue;
                case 0xAE: c = 0x1B; break;
                case 0xAF: c = 0x1A; break;
                case 0xC1: c = 0x18; break;
                case 0xC2: c = 0x19; break;
                case 0xB0: c = 0x11; break;
            }
            chars[x] = char(c);
            attrs[x] = attr;
            ++x;
        }
    }
};

constexpr uint8_t frame_top_left = 0xC9, frame_top_right = 0xBB, frame_bottom_left = 0xC8,
                  frame_bottom_right = 0xBC, frame_double = 0xCD, frame_side = 0xBA, frame_tee_left = 0xC7,
                  frame_tee_right = 0xB6, frame_single = 0xC4;

void draw_help_page() {
    // With 25 rows top is 1 and the page fills rows 1 to 23, between the status line and the
    // message row; with 50 rows it is 1 + 25 / 2 = 13. On 132 columns left is 26.
    int32_t top = 1 + ((screen.height - 2) - help_rows) / 2, left = (screen.width - help_columns) / 2;
    if (top < 0) top = 0;
    if (left < 0) left = 0;
    for (int r = 0; r < help_rows; ++r) {
        char chars[help_columns];
        uint8_t attrs[help_columns];
        help_row(r, chars, attrs);
        // Runs of one colour at a time.
        for (int x = 0; x < help_columns;) {
            int end = x;
            while (end < help_columns && attrs[end] == attrs[x]) ++end;
            // put_text takes one attribute a call, hence the pieces. end is at least x + 1, so the
            // loop moves on each time.
            put_text(left + x, top + r, chars + x, uint32_t(end - x), attrs[x]);
            x = end;
        }
    }
}

}  // namespace

// Fills the arrays without drawing. r must be 0 to 22: rows 0, 2 and 22 are frame lines, row 1 the
// title, rows 3 to 19 the commands, rows 20 and 21 the notes.
void help_row(int r, char (&chars)[help_columns], uint8_t (&attrs)[help_columns]) {
    std::memset(chars, ' ', help_columns);
    std::memset(attrs, screen.norm_help, help_columns);
    auto frame = [&](uint8_t left, uint8_t fill, uint8_t right) {
        chars[0] = char(left);
        std::memset(chars + 1, fill, help_columns - 2);
        chars[help_columns - 1] = char(right);
    };
    HelpWriter w{chars, attrs, 0};
    if (r == 0) {
        frame(frame_top_left, frame_double, frame_top_right);
    } else if (r == help_rows - 1) {
        frame(frame_bottom_left, frame_double, frame_bottom_right);
        // Column 66: the 11 characters end at column 76, and the double line shows again before
        // the corner.
        w.x = help_columns - 14;
        w.write(" Press ESC ");
    } else if (r == 2) {
        frame(frame_tee_left, frame_single, frame_tee_right);
    } else {
        chars[0] = chars[help_columns - 1] = char(frame_side);
        if (r == 1) {
            w.x = 12;
            // These brackets are marks too: they colour the name and the version and are not
            // shown.
            w.write("[QUILLET]   (Kalvo integrated source editor)   [v0.49.a]");
        } else if (r < 3 + 17) {
            int end = 0;
            for (int e = 0; e < 3; ++e) {
                const HelpEntry& entry = command_rows[r - 3].entries[e];
                if (!entry.key) break;
                // Keeps a blank between entries. "^PgUp/PgDn Begin/End screen" takes 27 columns
                // from 28, so end is 55 and the third entry starts at 56 instead of 54.
                w.x = entry_columns[e] > end + 1 ? entry_columns[e] : end + 1;
                w.write(entry.key);
                w.write(" ");
                w.write(entry.text);
                end = w.x;
            }
        } else if (r == 20) {
            w.x = 2;
            w.write("[^] means Ctrl   [@] mean Alt");
        } else {
            w.x = 2;
            w.write("To make selection, press [SHIFT] then move cursor througth line with {\xC1\xC2}");
        }
    }
}

void cmd_not_implemented(uint32_t) {
    clear_row(0, screen.status_labels);
    put(0, 0, "This function is not still implemented... Press ESC ", screen.status_labels);
    // The message is 52 characters long, so the cursor stands right behind it.
    bios_set_cursor(52, 0);
    wait_for_escape();
    // Only row 0 was overwritten, so redrawing the status line is enough.
    draw_status_line(editor_state.current);
    place_cursor();
}

void cmd_buffer_list(uint32_t) {
    // Done before drawing, so the rows show the records as store_line leaves them.
    store_line();
    draw_buffer_list_frame();
    draw_buffer_page(0);
    bios_set_cursor(79, screen.height - 2);
    for (;;) {
        uint16_t code = key_wait();
        if (code == key_escape) break;
        if (without_grey(code) == key_page_down) draw_buffer_page(buffer_count - (screen.height - 7));
        else if (without_grey(code) == key_page_up) draw_buffer_page(0);
        bios_set_cursor(79, screen.height - 2);
    }
    clear_screen(screen.normal_text);
    draw_editor_screen();
}

void cmd_help_page(uint32_t) {
    draw_help_page();
    wait_for_escape();
    // With 25 rows or more the help page lies inside the text window, so the status line and
    // message row need no redraw.
    draw_window(editor_state.current);
    place_cursor();
}

}  // namespace kalvo::editor
