/*
 * Moves a buffer's text between the buffer memory and a numbered temp file. Going out, the text is
 * written first and its memory released only once the file is complete; coming back, room is made,
 * the bytes are read and checked, and only then does the record count as resident. A failure on
 * either way leaves the resident flag as it was.
 */
#include "editor/swap_files.h"

#include <cstring>

#include "editor/buffer_memory.h"
#include "editor/buffer_records.h"
#include "editor/editor_dialogs.h"
#include "editor/file_save.h"
#include "files/file_primitives.h"

namespace kalvo::editor {
namespace {

constexpr uint8_t open_read_deny_all = 0x10;

bool write_temp_file(int k) {
    const BufferRecord& b = buffer(k);
    char name[temp_name_size];
    temp_file_name(k, name);
    FileResult created = file_create(name, 0);
    if (created.carry) return false;
    uint16_t handle = uint16_t(created.value);
    FileResult written = file_write(handle, at(b.text), b.size);
    bool ok = !written.carry && written.value == b.size;
    // The close stands before ok in the condition, so the handle is given back even after a failed
    // write.
    ok = !file_close(handle).carry && ok;
    if (!ok) file_delete(name);
    return ok;
}

// The text back into the room made for it: size bytes that end with the end
// mark, or an error code (0 for a file of another length).
uint32_t read_temp_file(int k, uint32_t text, uint32_t size) {
    char name[temp_name_size];
    temp_file_name(k, name);
    FileResult opened = file_open(name, open_read_deny_all);
    if (opened.carry) return opened.value;
    uint16_t handle = uint16_t(opened.value);
    FileResult got = file_read(handle, at(text), size);
    uint8_t extra;
    // Asking for one byte more finds a file that is too long: with size 500 and 501 bytes on disk,
    // this read returns 1 instead of 0.
    FileResult more = got.carry ? got : file_read(handle, &extra, 1);
    FileResult closed = file_close(handle);
    if (got.carry) return got.value;
    if (got.value != size || more.carry || more.value != 0 || at(text)[size - 1] != end_mark) return 0;
    if (closed.carry) return closed.value;
    // The earlier returns keep the file, so a later swap_in can try again.
    file_delete(name);
    return uint32_t(-1);
}

}  // namespace

void temp_file_name(int k, char (&name)[temp_name_size]) {
    std::memcpy(name, "\\KALVO\\TEMP\\BUFF_00.TMP", temp_name_size);
    name[17] = char('0' + k / 10);
    name[18] = char('0' + k % 10);
}

bool swap_out(int k) {
    BufferRecord& b = buffer(k);
    if (b.modified == flag_on && !save_buffer(k)) return false;
    if (!write_temp_file(k)) return false;
    b.saved_size = b.size;
    b.saved_capacity = b.capacity;
    release_buffer_memory(k);
    b.resident = 0;
    return true;
}

bool swap_in() {
    BufferRecord& b = current_buffer();
    uint32_t saved = b.saved_size;
    if (saved < empty_text_size || !make_room(saved)) return false;
    // b.text is read after make_room, which may move texts.
    uint32_t result = read_temp_file(editor_state.current, b.text, saved);
    if (result != uint32_t(-1)) {
        release_buffer_memory(editor_state.current);
        dialogs.show_message(result);
        return false;
    }
    b.size = saved;
    b.resident = flag_on;
    display.size_changed();
    return true;
}

}  // namespace kalvo::editor
