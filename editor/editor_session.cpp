#include "editor/editor_session.h"

#include "console/keyboard_driver.h"
#include "console/screen_modes.h"
#include "console/video_services.h"
#include "editor/buffer_records.h"
#include "editor/command_keys.h"
#include "editor/editor_pages.h"
#include "editor/editor_screen.h"
#include "editor/file_save.h"
#include "editor/source_positions.h"
#include "editor/key_commands.h"
#include "editor/text_lines.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"

namespace kalvo::editor {
namespace {

uint8_t entry_mode = 3;

// The commands that work while the current buffer's text is still in its
// temp file (no room could be made for it): choosing a buffer, saving the
// others, leaving, the pages. Nothing else may touch a text that is not
// there.
bool works_without_text(CommandHandler h) {
    return h == cmd_select_buffer || h == cmd_quit || h == cmd_save_all || h == cmd_buffer_list ||
           h == cmd_help_page || h == cmd_not_implemented || h == cmd_toggle_insert;
}

}  // namespace

void editor_enter() {
    sys.EditorActive = flag_on;
    entry_mode = bios_mode();
    int32_t mode = variable_cell(var_VideoMode);
    if (mode != -1 && (mode & 0xFF) != 0) bios_set_mode(uint8_t(mode));
    read_screen_settings();
    install_screen_display();
    word_references.built = false;
    exit_code = 0;
    draw_status_line(editor_state.current);
    clear_message_row();
    for (int32_t y = 1; y <= last_text_row(); ++y) clear_row(y, screen.normal_text);
    const BufferRecord& b = current_buffer();
    if (b.line_number != 0 && b.resident == flag_on) {
        goto_line(b.line_number, b.column);
    } else {
        draw_window(editor_state.current);
        place_cursor();
    }
}

void editor_key(uint16_t code) {
    const CommandKey* command = command_for(code);
    bool text_here = current_buffer().resident == flag_on;
    if (command) {
        if (text_here || works_without_text(command->handler)) command->handler(command->argument);
        return;
    }
    if (text_here) ordinary_key(code);
}

uint8_t editor_exit_code() { return exit_code; }

void editor_leave() {
    restore_display();
    bios_set_mode(entry_mode);
    read_screen_geometry();
    sys.EditorActive = 0;
}

void edit_at(int k, uint32_t line, uint32_t column) {
    // A line that cannot be stored keeps the current buffer and its cursor.
    if (k != editor_state.current && !select_buffer(k)) return;
    BufferRecord& b = current_buffer();
    b.line_number = line;
    b.column = column;
    if (line == 0) {
        // Entry goes to a line other than the first as goto does; the first
        // is set here.
        if (!store_line()) return;
        b.current_line = b.top_line = b.text;
        b.top_line_number = 0;
        load_line();
    }
}

bool run_editor() {
    editor_enter();
    while (exit_code == 0) editor_key(key_wait());
    bool load = exit_code == exit_leave_and_load;
    editor_leave();
    return load;
}

}  // namespace kalvo::editor
