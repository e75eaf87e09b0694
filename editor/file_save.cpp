#include "editor/file_save.h"

#include <cstring>

#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_messages.h"
#include "editor/file_names.h"
#include "editor/swap_files.h"
#include "editor/text_lines.h"
#include "files/file_primitives.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"

namespace kalvo::editor {
namespace {

constexpr uint32_t staging_size = 16384;
// A line of 132 characters and its CR LF: the staging buffer is written out
// before a line that might not fit.
constexpr uint32_t longest_output_line = line_max + 2;
constexpr uint32_t tab_stop = 8;
constexpr uint32_t save_prompt_max = 63;
constexpr uint32_t dos_access_denied = 5;

uint8_t* staging() { return at(sys.EditorWork2); }

// Where a failed write stopped: a DOS error code, or 0 for a short write (a
// full disk), which has no message of its own.
struct Writer {
    uint16_t handle;
    uint32_t held;
    bool failed;
    uint32_t error;

    void flush() {
        if (failed || held == 0) return;
        FileResult r = file_write(handle, staging(), held);
        if (r.carry) error = r.value;
        failed = r.carry || r.value != held;
        held = 0;
    }
    void line(const uint8_t* text, uint32_t length, bool use_tabs) {
        if (held + longest_output_line > staging_size) flush();
        uint8_t* out = staging() + held;
        uint32_t n = length;
        if (use_tabs) n = tabbed_line(text, length, out);
        else std::memcpy(out, text, length);
        out[n] = cr;
        out[n + 1] = lf;
        held += n + 2;
    }
};

bool write_text(uint16_t handle, const BufferRecord& b, uint32_t& error) {
    Writer w{handle, 0, false, 0};
    bool use_tabs = switch_on(var_UseTab);
    for (uint32_t line = b.text; at(line)[0] != end_mark;) {
        uint32_t length = line_length(line);
        w.line(at(line), length, use_tabs);
        line += length + 2;
    }
    w.flush();
    error = w.error;
    return !w.failed;
}

// The new file's name beside name: its directory and BUFF_nnX.$$$, X the
// first letter for which no file exists. False when all are taken.
bool new_file_name(const char* name, int k, char (&out)[2 * completed_name_size]) {
    uint32_t directory = uint32_t(short_name_of(name) - name);
    std::memcpy(out, name, directory);
    std::memcpy(out + directory, "BUFF_00A.$$$", 13);
    out[directory + 5] = char('0' + k / 10);
    out[directory + 6] = char('0' + k % 10);
    for (char x = 'A'; x <= 'Z'; ++x) {
        out[directory + 7] = x;
        uint16_t not_found = 0;
        FileResult exists = file_exists(out, &not_found);
        if (!exists.carry && exists.value == 0) return true;
        if (exists.carry) return false;
    }
    return false;
}

// The text into a new file, which then replaces the old one; the DOS error
// shown on a failure (nothing for a full disk).
bool write_buffer_file(int k) {
    BufferRecord& b = buffer(k);
    if (b.resident != flag_on) {
        // Its text is in the temp file still: there is nothing to write.
        dialogs.show_message(msg_memory_full);
        return false;
    }
    if (k == editor_state.current && !store_line()) return false;
    char fresh[2 * completed_name_size];
    if (!new_file_name(b.file_name, k, fresh)) {
        dialogs.show_message(dos_access_denied);
        return false;
    }
    FileResult created = file_create(fresh, 0);
    if (created.carry) {
        dialogs.show_message(created.value);
        return false;
    }
    uint32_t error = 0;
    bool ok = write_text(uint16_t(created.value), b, error);
    FileResult closed = file_close(uint16_t(created.value));
    if (ok && closed.carry) error = closed.value, ok = false;
    uint16_t not_found = 0;
    if (ok) {
        FileResult old = file_exists(b.file_name, &not_found);
        if (old.carry) error = old.value, ok = false;
        else if (old.value == 1) {
            FileResult gone = file_delete(b.file_name);
            if (gone.carry) error = gone.value, ok = false;
        }
    }
    if (!ok) {
        file_delete(fresh);
        if (error) dialogs.show_message(error);
        return false;
    }
    // The old file is gone and the new one complete: should the rename fail,
    // the text stays in the new file (and in the buffer, still modified).
    FileResult renamed = file_rename(fresh, b.file_name);
    if (renamed.carry) {
        dialogs.show_message(renamed.value);
        return false;
    }
    b.modified = 0;
    display.modified_changed();
    return true;
}

}  // namespace

uint32_t tabbed_line(const uint8_t* line, uint32_t length, uint8_t* out) {
    const void* quote = std::memchr(line, '"', length);
    uint32_t convertible = quote ? uint32_t(static_cast<const uint8_t*>(quote) - line) : length;
    uint32_t n = 0, c = 0;
    while (c < length) {
        if (line[c] != ' ' || c >= convertible) {
            out[n++] = line[c++];
            continue;
        }
        // A TAB for c .. t-1 when every column from c to t is a blank.
        uint32_t t = (c / tab_stop + 1) * tab_stop, p = c;
        while (p <= t && p < length && line[p] == ' ') ++p;
        if (p > t) {
            out[n++] = '\t';
            c = t;
        } else {
            while (c < length && line[c] == ' ') out[n++] = line[c++];
        }
    }
    return n;
}

bool save_buffer(int k) {
    if (!buffer(k).file_name[0]) return save_as(k) == SaveResult::saved;
    return write_buffer_file(k);
}

SaveResult save_as(int k) {
    char typed[save_prompt_max + 1];
    if (!dialogs.read_input("Save in which file ? ", save_prompt_max, typed)) return SaveResult::escaped;
    CompletedName name;
    if (!complete_file_name(typed, name) || open_twice(name, k)) return SaveResult::failed;
    uint16_t not_found = 0;
    FileResult exists = file_exists(name, &not_found);
    if (exists.carry) {
        dialogs.show_message(exists.value);
        return SaveResult::failed;
    }
    if (exists.value == 1 &&
        !dialogs.ask_yes_no("File already exists. Confirm nevertheless replace file (Y/N) ? "))
        return SaveResult::failed;
    set_buffer_file_name(k, name);
    display.file_name_changed();
    return write_buffer_file(k) ? SaveResult::saved : SaveResult::failed;
}

bool save_all() {
    int was_current = editor_state.current;
    store_line();
    bool escaped = false;
    for (int k = 0; k < buffer_count && !escaped; ++k) {
        if (buffer(k).modified != flag_on) continue;
        if (buffer(k).file_name[0]) {
            write_buffer_file(k);
            continue;
        }
        display.show_buffer(k);
        escaped = save_as(k) == SaveResult::escaped;
    }
    display.show_buffer(was_current);
    return !escaped;
}

void abort_buffer() {
    BufferRecord& b = current_buffer();
    if (b.modified == flag_on &&
        !dialogs.ask_yes_no("Current buffer is not saved. Confirm nevertheless abort buffer (Y/N) ? "))
        return;
    release_buffer_memory(editor_state.current);
    reset_buffer_record(editor_state.current, b.text);
    load_line();
    display.file_name_changed();
    display.show_buffer(editor_state.current);
}

bool select_buffer(int k) {
    // A line that cannot be stored stays in the line buffer, on its buffer.
    if (!store_line()) return false;
    editor_state.current = k;
    bool resident = buffer(k).resident == flag_on || swap_in();
    load_line();
    display.show_buffer(k);
    return resident;
}

}  // namespace kalvo::editor
