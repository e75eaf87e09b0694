#include "editor/word_navigation.h"

#include <cstring>

#include "console/keyboard_driver.h"
#include "console/video_services.h"
#include "editor/buffer_records.h"
#include "editor/command_support.h"
#include "editor/editor_screen.h"
#include "editor/file_load.h"
#include "editor/file_save.h"
#include "editor/key_commands.h"
#include "editor/source_positions.h"
#include "kernel/system_vars.h"
#include "kernel/word_records.h"

namespace kalvo::editor {
namespace {

constexpr uint16_t key_escape = 0x1B, key_enter = 0x0D, key_space = 0x20;
constexpr uint16_t key_up = 0x0148, key_down = 0x0150, key_left = 0x014B, key_right = 0x014D;
constexpr uint16_t key_home = 0x0147, key_end = 0x014F, key_page_up = 0x0149, key_page_down = 0x0151;
constexpr uint16_t key_ctrl_home = 0x0447, key_ctrl_end = 0x044F;
constexpr uint8_t grey_bit = 0x80;

constexpr int32_t column_width = 33;  // a name's field and the blank after it
constexpr uint32_t name_field = 32;
constexpr int32_t first_list_row = 2;

// Up, down, left and right arrows of the text screen's character set.
constexpr char key_help[] =
    "<\x18\x19\x1B\x1A"
    "PgUp Pgn> Move selection   <CR> Edit the selected word   <ESC> abort";
constexpr char no_references[] =
    "No word reference Word ref are only available after compilation (LOAD). Hit ESC";

int32_t message_row() { return screen.height - 1; }

// The cursor keys and their grey copies alike; the other keys as they are.
bool is_key(uint16_t code, uint16_t key) {
    return code == key || (key > 0xFF && uint16_t(code & ~grey_bit) == key);
}

void wait_for_escape() {
    while (key_wait() != key_escape) {
    }
}

void put_line(int32_t y, const char* text, uint8_t attr) {
    clear_row(y, attr);
    put_text(0, y, text, uint32_t(std::strlen(text)), attr);
}

// The status line's title names the editor, its version and its date; the
// list's first row shows the name and the version only.
uint32_t name_and_version(const char* title, uint32_t length) {
    uint32_t n = 0, blanks = 0;
    while (n < length && !(title[n] == ' ' && ++blanks == 2)) ++n;
    return n;
}

// The page over the whole screen: the title, the key help, the list rows.
void draw_frame() {
    clear_screen(screen.normal_text);
    uint32_t length;
    const char* title = editor_title(length);
    clear_row(0, screen.status_labels);
    put_text(0, 0, title, name_and_version(title, length), screen.status_labels);
    put_line(message_row(), key_help, screen.status_labels);
}

// The list's geometry on this screen: W / 33 columns of H - 4 names.
struct Page {
    uint32_t columns, rows, size;
};
Page page_geometry() {
    Page p;
    p.columns = uint32_t(screen.width / column_width);
    p.rows = uint32_t(screen.height > 4 ? screen.height - 4 : 1);
    if (p.columns == 0) p.columns = 1;
    p.size = p.columns * p.rows;
    return p;
}

// Where the list stands: the table index of the page's first slot and the
// selected entry.
struct ListState {
    uint32_t first, selected;
};

int32_t slot_x(const Page& p, uint32_t slot) { return column_width * int32_t(slot / p.rows); }
int32_t slot_y(const Page& p, uint32_t slot) { return first_list_row + int32_t(slot % p.rows); }

void draw_slot(const Page& p, const ListState& s, uint32_t slot) {
    char field[name_field];
    std::memset(field, ' ', name_field);
    uint32_t index = s.first + slot;
    if (index < word_references.count) {
        const char* name = word_record(word_references.offsets[index])->Name;
        std::memcpy(field, name, strnlen(name, name_field));
    }
    uint8_t attr = index == s.selected ? screen.selected_text : screen.normal_text;
    put_text(slot_x(p, slot), slot_y(p, slot), field, name_field, attr);
}

void draw_page(const Page& p, const ListState& s) {
    for (uint32_t slot = 0; slot < p.size; ++slot) draw_slot(p, s, slot);
}

void place_list_cursor(const Page& p, const ListState& s) {
    uint32_t slot = s.selected - s.first;
    bios_set_cursor(slot_x(p, slot), slot_y(p, slot));
}

// The list's answer to one key: the new place (the page is drawn again when
// its first slot moved, else the two entries concerned).
ListState moved(const Page& p, ListState s, uint16_t code) {
    uint32_t n = word_references.count, last = n - 1;
    if (is_key(code, key_down) || code == key_space) {
        if (s.selected == last) return s;
        ++s.selected;
        if (s.selected >= s.first + p.size) s.first = s.selected;
    } else if (is_key(code, key_up)) {
        if (s.selected == 0) return s;
        --s.selected;
        if (s.selected < s.first) s.first = s.first > p.size ? s.first - p.size : 0;
    } else if (is_key(code, key_right)) {
        if (s.selected + p.rows > last) return s;
        s.selected += p.rows;
        if (s.selected >= s.first + p.size) s.first += p.rows;
    } else if (is_key(code, key_left)) {
        if (s.selected < p.rows) return s;
        s.selected -= p.rows;
        if (s.selected < s.first) s.first = s.first > p.rows ? s.first - p.rows : 0;
    } else if (is_key(code, key_home)) {
        s.selected = s.first;
    } else if (is_key(code, key_end)) {
        s.selected = s.first + p.size - 1 < last ? s.first + p.size - 1 : last;
    } else if (is_key(code, key_page_down)) {
        if (s.first + p.size > last) return s;
        s.first += p.size;
        s.selected = s.first;
    } else if (is_key(code, key_page_up)) {
        if (s.first == 0) return s;
        s.first = s.first > p.size ? s.first - p.size : 0;
        s.selected = s.first;
    } else if (is_key(code, key_ctrl_home)) {
        s.first = s.selected = 0;
    } else if (is_key(code, key_ctrl_end)) {
        s.first = n > p.size ? n - p.size : 0;
        s.selected = last;
    }
    return s;
}

// The buffer that holds the word's file; else the first one without a file
// whose text holds no unsaved typing (loading there loses nothing); -1
// when there is neither.
int buffer_for(const char* src_file, bool& holds_file) {
    holds_file = true;
    for (int k = 0; k < buffer_count; ++k)
        if (same_file(src_file, buffer(k).short_name)) return k;
    holds_file = false;
    for (int k = 0; k < buffer_count; ++k)
        if (!buffer(k).file_name[0] && buffer(k).modified != flag_on) return k;
    return -1;
}

// Step to the word at table index: its buffer current (its file loaded
// into a free buffer first when no buffer holds it), then its line.
void go_to_word(uint32_t index) {
    const WordRecord* w = word_record(word_references.offsets[index]);
    // Read before a load: nothing in it changes the record, but the names
    // are the record's.
    char src_file[sizeof w->SrcFile];
    std::memcpy(src_file, w->SrcFile, sizeof src_file);
    src_file[sizeof src_file - 1] = 0;
    int32_t src_line = w->SrcLine;
    bool holds_file;
    int k = buffer_for(src_file, holds_file);
    if (k < 0) {
        draw_editor_screen();
        return;
    }
    if (k != editor_state.current && !select_buffer(k)) {
        draw_editor_screen();
        return;
    }
    draw_editor_screen();
    if (!holds_file) {
        for (char* c = src_file; *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
        // The load draws the buffer; a refusal has shown its message.
        if (load_file(src_file, false) == LoadResult::refused) {
            draw_editor_screen();
            return;
        }
    }
    goto_line(uint32_t(src_line), 0);
}

}  // namespace

void cmd_word_navigation(uint32_t) {
    if (!stored()) return;
    draw_frame();
    if (sys.CrossRefAllocated == 0) {
        put_line(message_row(), no_references, screen.status_labels);
        bios_set_cursor(int32_t(sizeof no_references - 1), message_row());
        wait_for_escape();
        draw_editor_screen();
        return;
    }
    use_word_references();
    Page p = page_geometry();
    ListState s{0, 0};
    draw_page(p, s);
    if (word_references.count) place_list_cursor(p, s);
    for (;;) {
        uint16_t code = key_wait();
        if (code == key_escape) {
            draw_editor_screen();
            return;
        }
        if (word_references.count == 0) continue;
        if (code == key_enter) {
            go_to_word(s.selected);
            return;
        }
        ListState next = moved(p, s, code);
        if (next.first != s.first) {
            draw_page(p, next);
        } else if (next.selected != s.selected) {
            ListState both = next;
            draw_slot(p, both, s.selected - s.first);
            draw_slot(p, both, next.selected - next.first);
        }
        s = next;
        place_list_cursor(p, s);
    }
}

}  // namespace kalvo::editor
